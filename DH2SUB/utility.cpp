/*
 * Shapes strings for names and reports, sends text to the caller through game.kit and game.term,
 * and reckons whether the day's maintenance is due. Player names and settings come from
 * game.Data(), whose file OpenDataFile replaces.
 */
#include "DH2SUB/utility.h"

namespace dh {

void Capitalise(std::string& text) {
  int flag = 0;
  for (char& ch : text) {
    const int c = static_cast<unsigned char>(ch);
    if (flag == 0 && c >= 97 && c <= 122) {
      ch = static_cast<char>(c - 32);
    } else if (flag == 1 && c >= 65 && c <= 90) {
      ch = static_cast<char>(c + 32);
    }
    flag = 1;
    if (c < 65 || (c > 90 && c < 96) || c > 123) flag = 0;
  }
}

std::string RightJustified(std::string text, int width) {
  RightJustify(text, width);
  return text;
}

void RightJustify(std::string& text, int width) {
  // The size is compared as an int: against an unsigned size, a width of -3 would become huge and
  // pass the test.
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
}

std::string PrintableText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Bytes above 127 fail one of the two bounds whether char is signed or not, so they are
    // dropped.
    if (c >= ' ' && c <= '~') out += c;
  }
  return out;
}

std::string WithoutEscapes(const std::string& text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      kept += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      // Stops on the final byte, which the for loop's ++i then passes: in ESC [ 1 m, i goes 0, 2,
      // 3, then 4. An unfinished sequence swallows the rest.
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
    } else {
      ++i;  // the one character after ESC (O of ESC O x is followed by x)
      if (i < text.size() && text[i] == 'O') ++i;
    }
  }
  return kept;
}

std::string UnknownPlayer(int n) { return "<unknown #" + std::to_string(n) + ">"; }

std::string CountLimitRefusal(const std::string& counted) {
  return "You are limited to [" + std::to_string(kHighestInt) + "] " + counted + ".";
}

std::string NameOrUnknown(Game& game, int n) {
  return game.Map().IsPlayer(n) ? game.Data().ReadPlayer(n).name() : UnknownPlayer(n);
}

void PrintLine(Game& game, const std::string& text) {
  game.kit.block.KitOutput = text;
  game.kit.KitSendLine();
}

void ShowHeading(Game& game, const std::string& text, int effect) {
  game.term.Color(kWhite);
  game.term.Effect(effect);
  game.term.ShowLine(text);
}

void ShowDot(Game& game) {
  game.kit.block.TextColor = kWhite;
  game.kit.block.KitOutput = ".";
  game.kit.KitSendText();
}

void ShowFile(Game& game, const std::string& file_name) {
  game.kit.KitShowFile(file_name);
  game.kit.KitPause();
}

void OpenDataFile(Game& game) {
  // The old DataFile is destroyed before the new one is built; references to it end here.
  game.data.reset();
  game.data = std::make_unique<DataFile>(game.retry, game.clock);
}

int DayNumber(Game& game) { return DayNumber(game.clock.Now(), game.Data().settings().start_year()); }

bool MaintenanceDue(Game& game) { return MaintenanceDue(game, game.Data().ReadSettings()); }

bool MaintenanceDue(Game& game, const GameSettings& settings) {
  // Strictly less: a last day of 41 is due on day 42, and 42 is not.
  return settings.last_maintenance_day() < DayNumber(game);
}

}  // namespace dh
