#include "door/stream_kit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "door/script_kit.h"
#include "door/telnet.h"

namespace dh {
namespace {

using namespace std::string_literals;
using Link = StreamKit::Link;

// A TCP connection over the loopback interface: fds[0] the board's end, fds[1] the caller's.
void ConnectOverLoopback(int fds[2]) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  ASSERT_EQ(::bind(listener, a, sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, a, &length), 0);
  fds[1] = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(fds[1], a, sizeof address), 0);
  fds[0] = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  ASSERT_GE(fds[0], 0);
}

// A fixed clock that can watch the kit sleep.
struct WatchedClock : FixedClock {
  using FixedClock::FixedClock;
  void Sleep(double seconds) override {
    if (on_sleep) on_sleep();
    FixedClock::Sleep(seconds);
  }
  std::function<void()> on_sleep;
};

// A kit on pipes (or for telnet one socket: a socket pair, or with over_tcp
// a loopback TCP connection): the test types into it and reads what it sent.
class StreamKitTest : public ::testing::Test {
 protected:
  // The kit goes before its descriptors, so that none is closed under a live kit.
  ~StreamKitTest() override {
    kit_.reset();
    for (int fd : fds_) ::close(fd);
  }

  StreamKit& Make(CallerInfo caller = {}, Link link = Link::kStdio, bool offer_telnet = false) {
    kit_.reset();
    for (int fd : fds_) ::close(fd);
    int in[2], out[2];
    if (link == Link::kTelnet) {
      if (over_tcp) {
        ConnectOverLoopback(in);
      } else {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, in), 0);
      }
      out[0] = in[1];
      out[1] = in[0];
      fds_ = {in[0], in[1]};
    } else {
      EXPECT_EQ(::pipe(in), 0);
      EXPECT_EQ(::pipe(out), 0);
      fds_ = {in[0], in[1], out[0], out[1]};
    }
    typer_ = in[1];
    reader_ = out[0];
    ::fcntl(reader_, F_SETFL, O_NONBLOCK);
    kit_ = std::make_unique<StreamKit>(retry, clock, link, in[0], out[1], caller, offer_telnet);
    kit_->KitStart();
    return *kit_;
  }

  void Type(const std::string& bytes) { ASSERT_EQ(::write(typer_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void HangUp() { ::shutdown(typer_, SHUT_WR), ::close(typer_); }

  // What the kit sent, once it has sent all it gathered.
  std::string Sent() {
    kit_->Flush();
    return Arrived();
  }
  // What has reached the caller so far.
  std::string Arrived() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(reader_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  CallerInfo Ansi(bool ansi, int minutes_left = 0) {
    CallerInfo c;
    c.first_name = "Ann";
    c.board_name = "Board";
    c.ansi = ansi;
    c.minutes_left = minutes_left;
    return c;
  }

  // A caller who waits until he sees `shown` (ten seconds at the most), then
  // types `answer`, while the kit runs `wait` in a thread of its own.
  std::string AnswerWhenShown(const std::function<void()>& wait, const std::string& shown, const std::string& answer) {
    std::thread kit_side([&] {
      try {
        wait();
      } catch (const CallEnded&) {
        ADD_FAILURE() << "the call ended";
      }
    });
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < shown.size() && std::chrono::steady_clock::now() < until) {
      pollfd p{reader_, POLLIN, 0};
      ::poll(&p, 1, 50);
      got += Arrived();
    }
    Type(answer);  // also when the prompt never came: the kit's thread ends
    kit_side.join();
    return got;
  }

  WatchedClock clock{DateTime{2026, 3, 4, 10, 0, 0}};
  RetryState retry;
  bool over_tcp = false;
  std::unique_ptr<StreamKit> kit_;
  std::vector<int> fds_;
  int typer_ = -1, reader_ = -1;
};

void Show(Kit& kit, bool ends_line, const std::string& text) {
  kit.block.KitOutput = text;
  ends_line ? kit.KitSendLine() : kit.KitSendText();
}

// The same lines for an ANSI and a plain caller.
void Script(Kit& kit) {
  // The colour stays until it is changed, while effect, Bright and banner last for one line.
  // "after" therefore follows the effect line to show it is gone, and "B" with " C" shows Bright
  // lasting across two pieces of the same line.
  kit.block.TextColor = 3;
  Show(kit, true, "Hi");
  kit.block.TextColor = 7;
  kit.block.TextEffect = 4;
  Show(kit, true, "<Move>");
  Show(kit, true, "after");
  kit.block.Bright = 1;
  Show(kit, false, "B");
  Show(kit, true, " C");
  kit.block.BannerLine = 1;
  kit.block.TextColor = 6;
  Show(kit, true, "Banner");
  Show(kit, true, "");
  kit.KitNewLine();
  kit.KitClearScreen();
}

TEST_F(StreamKitTest, AnsiCallerGetsSgrAndEffectsLastOneLine) {
  StreamKit& kit = Make(Ansi(true));
  Script(kit);
  // Colour 3 comes out as 36 and 6 as 33. "B" and " C" share one sequence because nothing changed
  // between them. The two bare line ends are the empty line and KitNewLine, neither of which sends
  // a sequence.
  EXPECT_EQ(Sent(),
            "\x1b[0;36mHi\r\n"
            "\x1b[0;4;37m<Move>\r\n"
            "\x1b[0;37mafter\r\n"
            "\x1b[0;1;37mB C\r\n"
            "\x1b[0;1;33mBanner\r\n"
            "\r\n\r\n"
            "\x1b[2J\x1b[H");
  EXPECT_EQ(kit.block.TextColor, 6);
  EXPECT_EQ(kit.block.TextEffect + kit.block.Bright + kit.block.BannerLine, 0);
  EXPECT_EQ(kit.block.CallerHasAnsi, 1);
  EXPECT_EQ(kit.block.CallerIsSysop, 0);
}

// Text sent with an effect, then a line end other than KitSendLine's: the
// coin flip's blink and the bold of a prompt answered with a line.
void EffectThenOtherLineEnds(Kit& kit) {
  kit.block.TextColor = 7;
  kit.block.TextEffect = 5;
  Show(kit, false, "Flip");
  kit.KitNewLine();
  kit.block.TextColor = 2;
  Show(kit, true, "Won");
  kit.block.TextEffect = 1;
  // Together with effect 1 this writes the bold code twice, which is why the expected text has
  // ;1;1.
  kit.block.Bright = 1;
  Show(kit, false, "To? ");
  kit.KitReadLine();
  kit.KitNewLine();  // a new line before the effect's own text keeps it
  kit.block.BannerLine = 1;
  kit.KitNewLine();
  Show(kit, true, "Banner");
  Show(kit, true, "Plain");
}

TEST_F(StreamKitTest, EffectsEndAtAnyLineEndOnceTextWasSentWithThem) {
  StreamKit& kit = Make(Ansi(true));
  // Typed before the kit reads: the pipe keeps the bytes until KitReadLine asks for them.
  Type("5\r");
  EffectThenOtherLineEnds(kit);
  // The line end after "To? 5" is the echo of Enter, which also drops the bold. The next two are
  // the KitNewLine calls, and the banner flag set between them survives because no text had used
  // it yet.
  EXPECT_EQ(Sent(),
            "\x1b[0;5;37mFlip\r\n"
            "\x1b[0;32mWon\r\n"
            "\x1b[0;1;1;32mTo? 5\r\n"
            "\r\n\r\n"
            "\x1b[0;1;32mBanner\r\n"
            "\x1b[0;32mPlain\r\n");
  EXPECT_EQ(kit.block.TextEffect + kit.block.Bright + kit.block.BannerLine, 0);

  // The test kit's transcript follows the same rule.
  ScriptKit script(retry, clock);
  script.Type("5");
  EffectThenOtherLineEnds(script);
  std::vector<std::string> shown;
  for (const auto& p : script.pieces) {
    if (p.text.empty()) continue;
    // The three digits are effect, bright and banner, so "To? :110" was sent with effect 1 and
    // Bright but no banner.
    shown.push_back(p.text + ":" + std::to_string(p.effect) + std::to_string(p.bright) + std::to_string(p.banner));
  }
  // The scripted answer shows up as a piece of its own, with the effects of the prompt already
  // gone.
  EXPECT_EQ(shown, (std::vector<std::string>{"Flip:500", "Won:000", "To? :110", "5:000", "Banner:001", "Plain:000"}));
}

// Both kits end the effects by the one rule: after any run of operations the
// effects in force and the state of the line are the same in each.
TEST_F(StreamKitTest, BothKitsEndEffectsAtTheSameLineEnds) {
  namespace fs = std::filesystem;
  const fs::path open_file = fs::temp_directory_path() / "dh-kit-open.txt";
  const fs::path ended_file = fs::temp_directory_path() / "dh-kit-ended.txt";
  std::ofstream(open_file) << "title";
  std::ofstream(ended_file) << "title\r\n";
  StreamKit& real = Make(Ansi(true));
  ScriptKit script(retry, clock);
  script.KitStart();
  std::mt19937 rng(22);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string done;
  for (int step = 0; step < 3000; ++step) {
    const int op = pick(10);
    done += std::to_string(op);
    auto both = [&](const std::function<void(Kit&)>& f) {
      f(real);
      f(script);
    };
    switch (op) {
      case 0: {
        static constexpr int kEffects[] = {0, 1, 4, 5, 7};
        const int effect = kEffects[pick(5)], bright = pick(2), banner = pick(4) == 0;
        both([&](Kit& k) {
          k.block.TextEffect = effect;
          k.block.Bright = bright;
          k.block.BannerLine = banner;
        });
        break;
      }
      case 1:
      case 2: {
        const std::string text = pick(3) == 0 ? "" : "t";
        both([&](Kit& k) { Show(k, op == 1, text); });
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8: {
        // Each answered with a typed line or key.
        static constexpr void (Kit::*kLineEnds[])() = {&Kit::KitNewLine, &Kit::KitClearScreen, &Kit::KitReadLine,
                                                       &Kit::KitReadKey,  &Kit::KitPause,       &Kit::KitPagePause};
        if (op == 5) {
          Type("ab\r");
          script.Type("ab");
        } else if (op > 5) {
          Type("k");
          script.Type("k");
        }
        both([&](Kit& k) { (k.*kLineEnds[op - 3])(); });
        break;
      }
      case 9: {
        const std::string file = (pick(2) == 0 ? open_file : ended_file).string();
        both([&](Kit& k) { k.KitShowFile(file); });
        break;
      }
    }
    Sent();  // the pipe never fills
    const KitBlock &a = real.block, &b = script.block;
    ASSERT_EQ(std::tie(a.TextEffect, a.Bright, a.BannerLine, a.LineOpen, a.EffectsSent),
              std::tie(b.TextEffect, b.Bright, b.BannerLine, b.LineOpen, b.EffectsSent))
        << "after the operations " << done;
  }
  fs::remove(open_file);
  fs::remove(ended_file);
}

TEST_F(StreamKitTest, PcColourNumbersBecomeTheirAnsiColours) {
  StreamKit& kit = Make(Ansi(true));
  for (int c = 0; c <= 7; ++c) {
    kit.block.TextColor = c;
    // The colour differs each time, so each line must carry its own sequence.
    Show(kit, true, std::to_string(c));
  }
  EXPECT_EQ(Sent(),
            "\x1b[0;30m0\r\n\x1b[0;34m1\r\n\x1b[0;32m2\r\n\x1b[0;36m3\r\n"
            "\x1b[0;31m4\r\n\x1b[0;35m5\r\n\x1b[0;33m6\r\n\x1b[0;37m7\r\n");
}

TEST_F(StreamKitTest, PlainCallerGetsNoEscapeSequence) {
  StreamKit& kit = Make(Ansi(false));
  Script(kit);
  // The three bare line ends are the empty line, KitNewLine and KitClearScreen, which sends one
  // when no text is open.
  EXPECT_EQ(Sent(), "Hi\r\n<Move>\r\nafter\r\nB C\r\nBanner\r\n\r\n\r\n\r\n");
  EXPECT_EQ(kit.block.CallerHasAnsi, 0);
}

TEST_F(StreamKitTest, LineEditing) {
  // The less plain cases: a third erase on an empty line does nothing, arrow keys vanish whole, a
  // lone ESC goes without taking the c after it, and 100 characters are cut to 80. The c stands in
  // a separate literal because it would otherwise be read as part of the hex escape.
  const struct {
    std::string typed;
    std::string line;
  } cases[] = {
      {"Keep Case\r", "Keep Case"},
      {"abx\bc\r", "abc"},
      {"ab\x7f\x7f\x7fz\r", "z"},
      {"up\x1b[Adown\x1b[1;5C\x1bOB!\r", "updown!"},
      {"a\tb\x01\x1b" "c\r", "abc"},
      {"\r", ""},
      {"x\n", "x"},
      {std::string(100, 'x') + "\r", std::string(80, 'x')},
  };
  StreamKit& kit = Make(Ansi(false));
  for (const auto& c : cases) {
    Type(c.typed);
    kit.KitReadLine();
    EXPECT_EQ(kit.block.KitInput, c.line) << c.typed;
  }
  // Throws away the echo of the cases above, so that the next check sees one line alone.
  Sent();
  Type("ab\bc\r");
  kit.KitReadLine();
  EXPECT_EQ(Sent(), "ab\b \bc\r\n");
}

TEST_F(StreamKitTest, EachLineEndIsOneEnter) {
  StreamKit& kit = Make(Ansi(false));
  // The s suffix keeps the NUL inside the string. CR LF and CR NUL each count once, while the two
  // CRs after "four" are two Enters, the second giving an empty line.
  Type("one\r\ntwo\r\0three\nfour\r\rq"s);
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) {
    kit.KitReadLine();
    got.push_back(kit.block.KitInput);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three", "four", ""}));
  kit.KitReadKey();
  EXPECT_EQ(kit.block.KitInput, "Q");
}

TEST_F(StreamKitTest, KeysAreUpperCasedAndEnterIsCarriageReturn) {
  StreamKit& kit = Make(Ansi(true));
  // Four keys come out of this: Y, Enter, N and 7. The LF belongs to the CR before it, the arrow
  // sequence is skipped and the backspace is ignored.
  Type("y\r\n\x1b[B\bn7");
  std::string keys;
  for (int i = 0; i < 4; ++i) {
    kit.KitReadKey();
    ASSERT_EQ(kit.block.KitInput.size(), 1u);
    keys += kit.block.KitInput;
  }
  EXPECT_EQ(keys, "Y\rN7");
  EXPECT_EQ(Sent(), "");  // keys are not echoed
}

TEST_F(StreamKitTest, PausesRemoveTheirPromptAndPagePauseKeepsTheKey) {
  StreamKit& kit = Make(Ansi(false));
  // The first pause uses up x and the page pause gets e, which comes back as a capital.
  Type("xe");
  kit.KitPause();
  const std::string prompt = "Press any key to continue...";
  EXPECT_EQ(Sent(), prompt + "\r" + std::string(prompt.size(), ' ') + "\r");
  kit.KitPagePause();
  EXPECT_EQ(kit.block.KitInput, "E");
  const std::string sent = Sent();
  EXPECT_TRUE(sent.starts_with("More?")) << sent;
  EXPECT_TRUE(sent.ends_with("\r")) << sent;
}

// A screen the game sends before it waits: what the caller must see first.
constexpr char kScreen[] = "Sector: 12\r\nWarps lead to: 3, 7\r\n\r\nWarp to? ";

void SendScreen(Kit& kit) {
  Show(kit, true, "Sector: 12");
  Show(kit, true, "Warps lead to: 3, 7");
  kit.KitNewLine();
  Show(kit, false, "Warp to? ");
}

TEST_F(StreamKitTest, EveryWaitForTheCallerFirstSendsAllThatWasGathered) {
  const std::string pause = "\r\nPress any key to continue...";
  const std::string page = "\r\nMore? (Enter = next page, E = end) ";
  const struct {
    const char* wait;
    void (Kit::*run)();
    std::string shown, answer, input;
  } cases[] = {
      {"key", &Kit::KitReadKey, kScreen, "y", "Y"},
      {"line", &Kit::KitReadLine, kScreen, "37\r", "37"},
      {"pause", &Kit::KitPause, kScreen + pause, " ", ""},
      {"page pause", &Kit::KitPagePause, kScreen + page, "e", "E"},
  };
  for (const bool tcp : {false, true}) {
    over_tcp = tcp;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.wait) + (tcp ? " over TCP" : " on a pipe"));
      StreamKit& kit = Make(Ansi(false), tcp ? Link::kTelnet : Link::kStdio);
      SendScreen(kit);
      EXPECT_EQ(Arrived(), "");  // gathered until the wait
      kit.block.KitInput.clear();
      EXPECT_EQ(AnswerWhenShown([&] { (kit.*c.run)(); }, c.shown, c.answer), c.shown);
      EXPECT_EQ(kit.block.KitInput, c.input);
      if (tcp) {
        int on = 0;
        socklen_t size = sizeof on;
        ASSERT_EQ(::getsockopt(fds_[0], IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
        EXPECT_NE(on, 0);
      }
    }
  }
}

TEST_F(StreamKitTest, GatheredOutputGoesOutAtATimedWaitAFullBufferAHoldAndTheConsole) {
  StreamKit& kit = Make(Ansi(false));
  std::string at_sleep;
  clock.on_sleep = [&] { at_sleep = Arrived(); };
  SendScreen(kit);
  kit.KitWait();
  clock.on_sleep = nullptr;
  EXPECT_EQ(at_sleep, kScreen);

  // A long list goes out as the buffer fills, the rest at the wait. The
  // pipe holds all that the kit gathers, as a socket to a caller who reads
  // would take it.
  ::fcntl(reader_, F_SETPIPE_SZ, 2 * StreamKit::kGatherLimit);
  const std::string line(79, 'r');
  std::string list;
  for (std::size_t sent = 0; sent <= StreamKit::kGatherLimit; sent += line.size() + 2) {
    Show(kit, true, line);
    list += line + "\r\n";
  }
  Show(kit, true, "end");
  list += "end\r\n";
  const std::string early = Arrived();
  EXPECT_GE(early.size(), StreamKit::kGatherLimit);
  EXPECT_LT(early.size(), list.size());
  EXPECT_EQ(early + Sent(), list);

  // The maintenance's progress shows as it is made.
  Show(kit, true, "Running maintence program...");
  kit.HoldCall(true);
  EXPECT_EQ(Arrived(), "Running maintence program...\r\n");
  Show(kit, false, "Moving the Cabal.");
  EXPECT_EQ(Arrived(), "Moving the Cabal.");
  kit.HoldCall(false);

  // The sysop's local text stands where it was shown, among the caller's lines.
  StreamKit& console = Make(Ansi(false), Link::kConsole);
  Show(console, true, "above");
  console.ShowLocal("local");
  Show(console, true, "below");
  EXPECT_EQ(Arrived(), "");
  EXPECT_EQ(Sent(), "above\r\nlocal\r\nbelow\r\n");
}

TEST_F(StreamKitTest, EndOfInputEndsTheCall) {
  StreamKit& kit = Make(Ansi(false));
  Type("half a line");
  HangUp();
  EXPECT_THROW(kit.KitReadLine(), CallEnded);
  EXPECT_EQ(kit.block.OnLine, 0);
  kit.block.KitOutput = "more";
  EXPECT_THROW(kit.KitSendLine(), CallEnded);
  EXPECT_EQ(Arrived(), "half a line");
}

TEST_F(StreamKitTest, HangUpSignalEndsTheCallAtTheNextOperation) {
  // The kit has to exist before the signal is raised: it watches for it, and the default action of
  // SIGHUP would end the test program.
  StreamKit& kit = Make(Ansi(false));
  ::raise(SIGHUP);
  kit.block.KitOutput = "never sent";
  EXPECT_THROW(kit.KitSendLine(), CallEnded);
  EXPECT_EQ(Sent(), "");
}

TEST_F(StreamKitTest, TimeLimitsEndTheCallWithANotice) {
  const struct {
    int minutes_left, idle, max;
    double advance;
    const char* notice;  // nullptr: the call goes on
  } cases[] = {
      {10, 0, 0, 601, "Your time for this call is used up."},
      {10, 0, 5, 301, "You have reached the time limit for this game."},
      {0, 0, 0, 1e6, nullptr},
      {0, -1, -5, 1e6, nullptr},
      {3, 0, 20, 179, nullptr},
  };
  for (const auto& c : cases) {
    StreamKit& kit = Make(Ansi(false, c.minutes_left));
    kit.SetTimeLimits(c.idle, c.max);
    kit.block.KitOutput = "open";
    kit.KitSendText();
    kit.Flush();
    clock.Advance(c.advance);
    kit.block.KitOutput = "x";
    if (c.notice == nullptr) {
      kit.KitSendLine();
      EXPECT_EQ(Sent(), "openx\r\n");
    } else {
      EXPECT_THROW(kit.KitSendLine(), CallEnded);
      EXPECT_EQ(Arrived(), std::string("open\r\n") + c.notice + "\r\n");
      EXPECT_EQ(kit.block.OnLine, 0);
    }
  }
}

// The clock is read for the first output after a write, and before every
// wait: lines gathered since go out with the notice, and a key typed ahead
// is not taken once the time is over.
TEST_F(StreamKitTest, TheTimeIsSeenAfterAWriteAndBeforeAWait) {
  using Wait = std::function<void(StreamKit&)>;
  const Wait waits[] = {
      [](StreamKit& kit) { kit.KitReadKey(); },
      [](StreamKit& kit) { kit.KitReadLine(); },
      [](StreamKit& kit) { kit.KitPause(); },
      [](StreamKit& kit) { kit.KitWait(); },
  };
  for (const Wait& wait : waits) {
    StreamKit& kit = Make(Ansi(false, 10));
    kit.block.KitOutput = "a";
    kit.KitSendLine();
    clock.Advance(601);
    kit.block.KitOutput = "b";
    kit.KitSendLine();
    Type("k\r");
    EXPECT_THROW(wait(kit), CallEnded);
    EXPECT_EQ(Arrived(), "a\r\nb\r\nYour time for this call is used up.\r\n");
  }
}

TEST_F(StreamKitTest, IdleLimitCountsFromTheLastKey) {
  StreamKit& kit = Make(Ansi(false));
  kit.SetTimeLimits(2, 0);
  Type("a");
  kit.KitReadKey();
  clock.Advance(200);
  Type("b");  // typed ahead: the caller was not idle
  kit.KitReadKey();
  EXPECT_EQ(kit.block.KitInput, "B");
  clock.Advance(119);
  Type("c");
  kit.KitReadKey();
  clock.Advance(121);
  EXPECT_THROW(kit.KitReadKey(), CallEnded);
  EXPECT_EQ(Arrived(), "You have been idle too long.\r\n");
}

TEST_F(StreamKitTest, ACallerWhoStopsReadingIsGoneAtTheNearestLimit) {
  StreamKit& kit = Make(Ansi(false, 1));
  ::fcntl(reader_, F_SETPIPE_SZ, 4096);
  // A held call does not wait for him: what does not fit goes nowhere.
  kit.HoldCall(true);
  kit.block.KitOutput = std::string(StreamKit::kGatherLimit, 'x');
  EXPECT_NO_THROW(kit.KitSendText());
  kit.HoldCall(false);
  clock.Advance(59);  // a second of the caller's time is left
  EXPECT_THROW(kit.KitSendLine(), CallEnded);
  EXPECT_EQ(kit.block.OnLine, 0);
  EXPECT_THROW(kit.KitSendLine(), CallEnded);
}

TEST_F(StreamKitTest, AHeldCallEndsOnlyWhenTheHoldIsOver) {
  enum class Way { kClosedLink, kHangUpSignal, kTimeLimit };
  for (const Way way : {Way::kClosedLink, Way::kHangUpSignal, Way::kTimeLimit}) {
    StreamKit& kit = Make(Ansi(false, 10));
    kit.HoldCall(true);
    switch (way) {
      case Way::kClosedLink:
        ::close(reader_);
        fds_.erase(std::find(fds_.begin(), fds_.end(), reader_));
        break;
      case Way::kHangUpSignal:
        ::raise(SIGHUP);
        break;
      case Way::kTimeLimit:
        clock.Advance(601);
        break;
    }
    for (const char* text : {"Moving the Cabal.", ".", "."}) {
      kit.block.KitOutput = text;
      EXPECT_NO_THROW(kit.KitSendText());
    }
    kit.HoldCall(false);
    kit.block.KitOutput = "after";
    EXPECT_THROW(kit.KitSendLine(), CallEnded);
    EXPECT_EQ(kit.block.OnLine, 0);
    if (way == Way::kHangUpSignal) {
      EXPECT_EQ(Arrived(), "");  // nothing more once he is gone
    } else if (way == Way::kTimeLimit) {
      EXPECT_EQ(Arrived(), "Moving the Cabal...\r\nYour time for this call is used up.\r\n");
    }
  }
}

TEST_F(StreamKitTest, LeaveSaysGoodbyeOnce) {
  StreamKit& kit = Make(Ansi(true));
  kit.block.KitOutput = "Bye";
  kit.KitSendText();
  EXPECT_THROW(kit.KitLeave(), CallEnded);
  EXPECT_EQ(Arrived(), "\x1b[0;37mBye\r\n\x1b[0mReturning to Board...\r\n");
  EXPECT_THROW(kit.KitLeave(), CallEnded);
  EXPECT_EQ(Sent(), "");
}

TEST_F(StreamKitTest, LinkErrorsAreSkippedTenTimesAndTheEleventhIsFatal) {
  const int read_only = ::open("/dev/null", O_RDONLY);
  const int write_only = ::open("/dev/null", O_WRONLY);
  fds_ = {read_only, write_only};
  StreamKit kit(retry, clock, Link::kStdio, write_only, read_only, Ansi(false));
  kit.KitStart();
  kit.KitReadKey();  // the read fails: skipped, the answer is Enter
  EXPECT_EQ(kit.block.KitInput, "\r");
  EXPECT_EQ(retry.expected_error, 1);
  for (int i = 0; i < 9; ++i) {
    kit.block.KitOutput = "lost";
    kit.KitSendLine();
    kit.Flush();
  }
  EXPECT_EQ(retry.retry_count, 10);
  try {
    kit.KitSendLine();
    kit.Flush();
    FAIL() << "the eleventh link error must be fatal";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kCommPortError);
  }
}

TEST_F(StreamKitTest, TelnetOffersOptionsOnlyWhenAsked) {
  Make(Ansi(false), Link::kTelnet);
  EXPECT_EQ(Sent(), "");
  Make(Ansi(false), Link::kTelnet, true);
  // The offers are WILL ECHO and WILL SGA, three bytes each.
  EXPECT_EQ(Sent(), "\xff\xfb\x01\xff\xfb\x03");
}

TEST_F(StreamKitTest, TelnetStripsCommandsAnswersTheClientAndDoublesFF) {
  StreamKit& kit = Make(Ansi(false), Link::kTelnet, true);
  EXPECT_EQ(Sent(), "\xff\xfb\x01\xff\xfb\x03");
  Type("\xff\xfd\x01\xff\xfd\x03"        // DO ECHO, DO SGA: already so, no answer
       "\xff\xfb\x1f"                    // WILL NAWS: refused
       "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s  // its subnegotiation
       "a\xff\xf1"                       // NOP
       "\xff\xfd\x18"                    // DO TERMINAL-TYPE: refused
       "b\xff\xff"                       // a data byte 255, not a key
       "c\r\0"s);
  kit.KitReadLine();
  EXPECT_EQ(kit.block.KitInput, "abc");
  // The two refusals come before the echo because the kit answers the commands as soon as they are
  // read, before it uses the keys. The requests that match its own offers get no answer.
  EXPECT_EQ(Sent(), "\xff\xfe\x1f\xff\xfc\x18" "abc\r\n");
  kit.block.KitOutput = "x\xffy";
  kit.KitSendLine();
  // A data byte 255 is doubled so that the client does not take it for the start of a command.
  EXPECT_EQ(Sent(), "x\xff\xffy\r\n");
  HangUp();
  EXPECT_THROW(kit.KitReadKey(), CallEnded);
}

TEST(Telnet, CommandsSplitAcrossReadsAreRemovedWhole) {
  const std::string stream = "h\xff\xfb\x03i\xff\xfa\x18\x00VT100\xff\xf0!\xff\xfe\x01\xff\xfc\x03."s;
  Telnet whole;
  std::string whole_reply;
  const std::string data = whole.Input(stream, whole_reply);
  EXPECT_EQ(data, "hi!.");
  Telnet split;
  // With the offers made, echo counts as on, and the later DONT ECHO gets an answer.
  split.Offer();
  whole.Offer();
  std::string split_data, split_reply;
  // One byte per call, the hardest split: the filter must remember between calls where it is
  // inside a command or subnegotiation.
  for (char c : stream) split_data += split.Input(std::string(1, c), split_reply);
  EXPECT_EQ(split_data, data);
  // WILL SGA accepted once; DONT ECHO turns our echo off; WONT SGA undoes theirs.
  EXPECT_EQ(split_reply, "\xff\xfd\x03\xff\xfc\x01\xff\xfe\x03");
}

}  // namespace
}  // namespace dh
