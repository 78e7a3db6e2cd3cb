#pragma once
// The door kit: the operations the game needs of a connection to one caller,
// and the exchange block through which game and kit pass their values.
#include <string>
#include <string_view>

#include "store/fault.h"

namespace dh {

// PC text colours, as TextColor holds them.
enum TextColour : int { kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kWhite };
// ANSI attributes, as TextEffect holds them for the next line.
enum TextEffect : int { kNoEffect = 0, kBold = 1, kUnderline = 4, kBlink = 5, kReverse = 7 };

struct KitBlock {
  std::string KitOutput;
  std::string KitInput;
  int InputMode = 0;    // 0 before a line read, 1 before a key read
  int TextColor = 7;    // PC text colour 0-7, stays until changed
  int TextEffect = 0;   // 1 bold, 4 underline, 5 blink, 7 reverse: next line only
  int Bright = 0;       // next line only
  int BannerLine = 0;   // next line only
  int OnLine = 0;
  int WaitSeconds = 3;
  std::string CallerFirstName, CallerLastName;
  std::string AliasFirstName, AliasLastName;
  int CallerHasAnsi = 0;
  int CallerIsSysop = 0;
  std::string SysopFirstName, SysopLastName;
  std::string BoardName;
  std::string ProgramName, ProgramTitle, ProgramVersion;

  // The kit's part: the line-end rule that every kit follows. The effects of
  // the next line (TextEffect, Bright, BannerLine) end with the line that
  // KitSendLine ends, and at any other line end once text went out with them.
  bool LineOpen = false;     // text went out since the last line end
  bool EffectsSent = false;  // text went out with the effects in force
  // KitOutput went out (ends_line: by KitSendLine).
  void TextSent(bool ends_line);
  // Any other line end: a new line, a clear screen, the Enter of a typed line.
  void LineEnded();
  // A pause's prompt stands on a line of its own: an open line ends first.
  void PromptShown();
  // A file went out unchanged: the line is open unless it ends one.
  void FileSent(std::string_view text);
};

class Kit {
 public:
  explicit Kit(RetryState& r) : retry(r) {}
  virtual ~Kit() = default;

  KitBlock block;
  // RetryCount and ExpectedError of the exchange block, shared with the
  // data files' lock retries.
  RetryState& retry;

  virtual void KitStart() = 0;
  virtual void KitClearScreen() = 0;
  virtual void KitNewLine() = 0;
  virtual void KitSendLine() = 0;
  virtual void KitSendText() = 0;
  virtual void KitReadLine() = 0;
  virtual void KitReadKey() = 0;
  virtual void KitPause() = 0;
  virtual void KitPagePause() = 0;
  virtual void KitShowFile(const std::string& file_name) = 0;
  virtual void KitWait() = 0;
  // Ends the call; never returns (throws CallEnded).
  [[noreturn]] virtual void KitLeave() = 0;
  // Text for the local screen (the console locally, standard error in door modes).
  virtual void ShowLocal(const std::string& text) = 0;
  // The same without a line end.
  virtual void ShowLocalText(const std::string& text) = 0;
  // Idle and maximum minutes of a call (lines 2 and 4 of DH5.DAT); a value of
  // 0 or less leaves that limit off. Reaching one ends the call.
  virtual void SetTimeLimits(int idle_minutes, int max_minutes) = 0;
  // While held (the daily maintenance), a hang-up or a time limit does not
  // end the call: it is noted, nothing more reaches a caller who is gone,
  // and the call ends at the first operation after the hold. Output that the
  // link cannot take at once is dropped rather than waited for. Reading a key
  // or a line still ends the call at once.
  virtual void HoldCall(bool hold) = 0;
  // The kit gathers what the game sends and sends it when the game next
  // waits for the caller, or ends the call. This sends it now: before a wait
  // on something else (another node), or to find out whether a line reached
  // the caller (the link's failures then end the call or are absorbed, as in
  // any operation that sends).
  virtual void Flush() = 0;
};

// Thrown by KitLeave and when the link, or a time limit, ends the call:
// main catches it and exits with status 0.
struct CallEnded {
  std::string reason;
};

}  // namespace dh
