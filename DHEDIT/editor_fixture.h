#pragma once
// The editor on the 90-sector test universe with Sol and a second port, the
// sysop at the keys: Alice (record 2) in sector 5 and Bob (record 3) in
// sector 6.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh::testing {

class EditorTest : public ::testing::Test {
 protected:
  static constexpr int kAlice = 2, kBob = 3;

  void SetUp() override {
    u.AddPlayer(kAlice, "Alice", 5);
    u.AddPlayer(kBob, "Bob", 6);
    game.kit.block.CallerIsSysop = 1;
  }

  // The data file, reopened when the editor closed it.
  DataFile& Data() {
    if (!game.data) OpenDataFile(game);
    return game.Data();
  }
  PlayerRecord Player(int p) { return Data().ReadPlayer(p); }
  SectorRecord Sector(int s) { return Data().ReadSector(s); }

  // Answers for the editor, one per line read.
  void Type(std::initializer_list<std::string> answers) { u.kit.Type(answers); }
  void Reset() { u.kit.pieces.clear(); }
  std::vector<std::string> Lines() const { return u.kit.Lines(); }
  bool Shows(const std::string& line) const { return u.kit.Shows(line); }
  int Count(const std::string& line) const { return u.kit.Count(line); }
  // The line after the first that equals `line`; "" when there is none.
  std::string After(const std::string& line) const {
    const auto lines = Lines();
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() || it + 1 == lines.end() ? "" : *(it + 1);
  }
  // The lines after the first that equals `from`, n of them at most.
  std::vector<std::string> LinesAfter(const std::string& from, std::size_t n) const {
    const auto lines = Lines();
    auto it = std::find(lines.begin(), lines.end(), from);
    if (it == lines.end()) return {};
    std::vector<std::string> out(it + 1, lines.end());
    if (out.size() > n) out.resize(n);
    return out;
  }
  // Fighters guarding sector s.
  void Guard(int s, int fighters, int owner) {
    Data().UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
  static std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> SysopLog() const {
    return FileExists(kSysopLogName) ? ReadTextLines(kSysopLogName) : std::vector<std::string>{};
  }

  static UniverseShape TwoPorts() {
    UniverseShape shape;
    shape.ports = 2;
    return shape;
  }

  Universe u{TwoPorts()};
  Game& game = u.game;
  Editor ed{u.game};
};

}  // namespace dh::testing
