/*
 * Runs the log-in talk with one caller as coroutines on his stream. LogInLink turns bytes into
 * answers: ReadMore adds what telnet leaves over to pending_, ReadLine takes keys from there, and
 * two timers end a wait by cancelling the stream. LogIn asks for a name, looks it up and picks the
 * step that fits; the steps share one Attempt, which carries the refusals counted so far and the
 * result. A step ends with kOver, or with kAgain for another name. LinkLogIn reuses the name
 * question for a board's caller.
 */
#include "DHHOST/login.h"

#include <cctype>

#include "DHHOST/boards.h"
#include "DHHOST/limits.h"
#include "DHHOST/names.h"

namespace dh::host {
namespace {

constexpr char kGreeting[] =
    "\r\nDrifthaul\r\n\r\n"
    "Log in with your name and password; a new name makes a new account.\r\n";

// The first letter alone decides, so "yes" counts as Y; a bare Enter is a no, as the [N] in the
// question says.
bool IsYes(const std::string& answer) { return !answer.empty() && std::toupper(answer[0]) == 'Y'; }

constexpr char kCannot[] = "The host cannot log you in just now; please call again later.\r\n";

// True, with the log's reason, when the answer is none: the caller went, or
// his time at the log-in was up.
bool Ended(LogInLink::Answer answer, LogInResult& result) {
  // kTooLong is no end, since the caller is still there: result stays as it is and the step that
  // asked deals with the answer.
  switch (answer) {
    case LogInLink::Answer::kLine:
    case LogInLink::Answer::kTooLong:
      return false;
    case LogInLink::Answer::kIdle:
      result.outcome = "idle at the log-in";
      return true;
    case LogInLink::Answer::kTooSlow:
      result.outcome = "took too long to log in";
      return true;
    case LogInLink::Answer::kGone:
      break;
  }
  result.outcome = "went during the log-in";
  return true;
}

}  // namespace

// The clock for the whole log-in starts here, not at Start(). When it runs out, too_slow_ is set
// before the cancel, so the read that fails from it can be told from a lost caller.
LogInLink::LogInLink(Stream& stream, LogInTimes times)
    : stream_(stream), times_(times), idle_(stream.get_executor()), longest_(stream.get_executor()) {
  longest_.expires_after(times_.longest);
  longest_.async_wait([this](const boost::system::error_code& ec) {
    // A cancelled wait still runs its handler, later and with ec set; it must return before
    // touching members, as the link may be gone by then.
    if (ec) return;
    too_slow_ = true;
    stream_.cancel();
  });
}

LogInLink::~LogInLink() {
  idle_.cancel();
  longest_.cancel();
}

Task<void> LogInLink::Start() { co_await Send(telnet_.Offer()); }

Task<bool> LogInLink::Send(const std::string& text) {
  boost::system::error_code ec;
  co_await asio::async_write(stream_, asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

Task<bool> LogInLink::ReadMore() {
  // The longest time may run out while no read is pending, during a password check for instance;
  // the cancel then stops nothing, and this test ends the log-in instead.
  if (too_slow_) co_return false;
  // The idle time starts afresh with each read, so keys 50 ms apart do not trip a limit of 100 ms;
  // longest_ alone bounds such a caller.
  idle_out_ = false;
  idle_.expires_after(times_.idle);
  idle_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    idle_out_ = true;
    stream_.cancel();
  });
  char buffer[1024];
  boost::system::error_code ec;
  const std::size_t n =
      co_await stream_.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
  idle_.cancel();
  if (ec) co_return false;
  std::string reply;
  // A read that held nothing but telnet commands adds nothing to pending_ and still returns true;
  // ReadLine then simply reads again.
  pending_ += telnet_.Input(std::string_view(buffer, n), reply);
  co_return reply.empty() || co_await Send(reply);
}

// Works through pending_ first and reads more only when it is used up, so keys typed ahead answer
// the next questions. The echo is gathered in shown and sent once per batch of bytes.
Task<LogInLink::Answer> LogInLink::ReadLine(std::string& line, bool echo) {
  line.clear();
  std::string shown;
  for (;;) {
    std::size_t used = 0;
    while (used < pending_.size()) {
      char c = 0;
      switch (keys_.Next(static_cast<unsigned char>(pending_[used++]), c)) {
        case KeyDecoder::Key::kNone:
          break;
        case KeyDecoder::Key::kEnter:
          // used is already past the Enter, so what follows it stays: "2\r3\r" received at once
          // leaves "3\r" for the next call.
          pending_.erase(0, used);
          co_await Send(shown + "\r\n");
          co_return Answer::kLine;
        case KeyDecoder::Key::kErase:
          // On an empty line the key does nothing; otherwise its echo would wipe out the prompt.
          if (!line.empty()) {
            line.pop_back();
            if (echo) shown += "\b \b";
          }
          break;
        case KeyDecoder::Key::kChar:
          // Tested before the key is added, so a line of exactly kLogInLineLimit characters is
          // still good and one more ends it. The rest of the received bytes is dropped, or it
          // would be taken as the next answer.
          if (line.size() == kLogInLineLimit) {
            pending_.clear();
            co_await Send(shown + "\r\n");
            co_return Answer::kTooLong;
          }
          line += c;
          if (echo) shown += c;
          break;
      }
    }
    pending_.clear();
    if (!shown.empty() && !co_await Send(shown)) co_return Answer::kGone;
    shown.clear();
    // The failed read does not say why it ended; the flags the timers set do, and with neither set
    // the connection itself is gone.
    if (!co_await ReadMore()) co_return idle_out_ ? Answer::kIdle : too_slow_ ? Answer::kTooSlow : Answer::kGone;
  }
}

namespace {

// One log-in's state, shared by its steps.
struct Attempt {
  LogInLink& link;
  LogInContext& context;
  // In LinkLogIn this is the board caller's tag. CheckPassword alone reads it, and that step is
  // not part of a linked log-in.
  const std::string& address;
  LogInResult result;
  int refused = 0;  // answers refused so far
};

// How a step of the log-in ended: the log-in is over (logged in or not), or
// the caller is asked his name again.
enum class Step { kOver, kAgain };

// The accounts or the universe could not be read or written.
Task<Step> Cannot(Attempt& a, const std::string& fault) {
  // The caller gets a general text; the fault itself goes into the outcome, for the log.
  co_await a.link.Send(kCannot);
  a.result.outcome = "the accounts cannot be used: " + fault;
  co_return Step::kOver;
}

// Tells the caller why an answer was refused; kOver when that was his last try.
Task<Step> RefuseAnswer(Attempt& a, const std::string& why) {
  // One count serves the whole log-in, so going back to the name gives no new tries: with three
  // tries, a bad name, a declined account and a short password end it.
  if (++a.refused < kLogInTries) {
    co_await a.link.Send(why + "\r\n");
    co_return Step::kAgain;
  }
  co_await a.link.Send(why + " That was the last try: goodbye.\r\n");
  a.result.outcome = "refused " + std::to_string(kLogInTries) + " answers";
  co_return Step::kOver;
}

// The caller's name in the form the game keeps (said back when it differs
// from what he typed); none when the log-in is over.
Task<std::optional<std::string>> AskName(Attempt& a) {
  for (;;) {
    co_await a.link.Send("\r\nYour name (first and last)? ");
    std::string typed;
    const LogInLink::Answer answer = co_await a.link.ReadLine(typed, true);
    if (answer == LogInLink::Answer::kTooLong) {
      if (co_await RefuseAnswer(a, "That is too long.") == Step::kOver) co_return std::nullopt;
      continue;
    }
    if (Ended(answer, a.result)) co_return std::nullopt;
    // A bare Enter asks again without costing a try.
    if (typed.empty()) continue;
    // Kept as typed before the check, so that the log has a refused name too; the game's form
    // replaces it below.
    a.result.name = typed;
    if (const std::string problem = NameProblem(typed); !problem.empty()) {
      if (co_await RefuseAnswer(a, problem) == Step::kOver) co_return std::nullopt;
      continue;
    }
    const std::string name = GameName(typed);
    a.result.name = name;
    if (name != typed) co_await a.link.Send("You will play as " + name + ".\r\n");
    co_return name;
  }
}

// The password of a known account, with kLogInTries tries, each checked only
// after the delay the address's failures have earned.
Task<Step> CheckPassword(Attempt& a, Account account) {
  // Wrong passwords are counted here and not in a.refused, so refused names do not shorten these
  // tries.
  for (int wrong = 0;;) {
    co_await a.link.Send("Password? ");
    std::string password;
    const LogInLink::Answer answer = co_await a.link.ReadLine(password, false);
    if (Ended(answer, a.result)) co_return Step::kOver;
    if (const auto delay = a.context.addresses.DelayFor(a.address); delay.count() > 0) {
      asio::steady_timer wait(co_await asio::this_coro::executor, delay);
      co_await wait.async_wait(asio::use_awaitable);
    }
    // An over-long answer is not hashed, but goes on as a wrong password, with the same delay and
    // count.
    const bool right = answer == LogInLink::Answer::kLine && co_await a.context.checks.Matches(account, password);
    if (right) {
      a.result.account = std::move(account);
      co_return Step::kOver;
    }
    // Noted before the count is tested, so the last wrong password also adds to the address's
    // failures.
    a.context.addresses.Failed(a.address);
    if (++wrong == kLogInTries) {
      co_await a.link.Send("Wrong password. That was the last try: goodbye.\r\n");
      a.result.outcome = "gave " + std::to_string(kLogInTries) + " wrong passwords";
      co_return Step::kOver;
    }
    co_await a.link.Send("Wrong password.\r\n");
  }
}

// A new account for a name nobody has: asked whether he wants it, the
// password twice and the colour.
Task<Step> MakeAccount(Attempt& a, const std::string& name) {
  co_await a.link.Send("Nobody has that name yet. Make a new account for " + name + " (Y/N)? [N] ");
  std::string yes;
  LogInLink::Answer answer = co_await a.link.ReadLine(yes, true);
  if (Ended(answer, a.result)) co_return Step::kOver;
  if (!IsYes(yes)) co_return co_await RefuseAnswer(a, "No account made.");
  std::string password;
  for (bool chosen = false; !chosen;) {
    co_await a.link.Send("Choose a password (at least " + std::to_string(kShortestPassword) + " characters)? ");
    answer = co_await a.link.ReadLine(password, false);
    std::string again;
    // The second question comes only after a usable first answer. If it is skipped, again stays
    // empty, but why below finds the length at fault before it compares the two.
    if (answer == LogInLink::Answer::kLine && password.size() >= kShortestPassword) {
      co_await a.link.Send("The same password again? ");
      answer = co_await a.link.ReadLine(again, false);
    }
    if (Ended(answer, a.result)) co_return Step::kOver;
    const char* why = answer == LogInLink::Answer::kTooLong ? "That is too long."
                      : password.size() < kShortestPassword ? "That is too short."
                      : again != password                   ? "The two passwords differ."
                                                            : nullptr;
    chosen = why == nullptr;
    if (!chosen && co_await RefuseAnswer(a, why) == Step::kOver) co_return Step::kOver;
  }
  co_await a.link.Send("Do you want ANSI colour (Y/N)? [Y] ");
  std::string colour;
  answer = co_await a.link.ReadLine(colour, true);
  if (Ended(answer, a.result)) co_return Step::kOver;
  // The hash is filled in below. Only an answer starting with N turns colour off; Enter or
  // anything else leaves it on.
  Account made{name, "", colour.empty() || std::toupper(colour[0]) != 'N'};
  bool added = false;
  // A catch block cannot co_await, so the fault's text is carried out of it and Cannot is called
  // afterwards.
  std::string fault;
  try {
    made.hash = co_await a.context.checks.Hash(password);
    added = co_await OffThread(a.context.files, [&] { return a.context.accounts.Add(made); });
  } catch (const std::exception& e) {
    fault = e.what();
  }
  if (!fault.empty()) co_return co_await Cannot(a, fault);
  // The name was free when LogIn looked it up, but another caller can have taken it while this one
  // answered the questions.
  if (!added) co_return co_await RefuseAnswer(a, "That name was taken a moment ago.");
  co_await a.link.Send("Your account is made.\r\n");
  a.result.account = std::move(made);
  a.result.made = true;
  co_return Step::kOver;
}

}  // namespace

Task<LogInResult> LogIn(LogInLink& link, LogInContext& context, const std::string& address) {
  Attempt a{link, context, address, {}};
  co_await link.Start();
  co_await link.Send(kGreeting);
  for (;;) {
    const std::optional<std::string> name = co_await AskName(a);
    if (!name) co_return a.result;
    std::optional<Account> account;
    bool taken = false;
    std::string fault;
    try {
      account = co_await OffThread(context.files, [&] { return context.accounts.Find(*name); });
      // Asked only when there is no account: a player without one must not go to whoever types his
      // name first, so LogIn refuses it instead of offering a new account.
      if (!account) taken = co_await OffThread(context.files, [&] { return context.player_exists(*name); });
    } catch (const std::exception& e) {
      fault = e.what();
    }
    Step step = Step::kAgain;
    if (!fault.empty()) {
      step = co_await Cannot(a, fault);
    } else if (account) {
      step = co_await CheckPassword(a, std::move(*account));
    } else if (taken) {
      step = co_await RefuseAnswer(a, "A player of this game has that name: the sysop can give you its password.");
    } else {
      step = co_await MakeAccount(a, *name);
    }
    if (step == Step::kOver) co_return a.result;
  }
}

Task<std::optional<std::size_t>> ChooseUniverse(LogInLink& link, const std::vector<std::string>& codes) {
  std::string menu = "\r\nWhich universe?";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    menu += (i == 0 ? " " : ", ") + std::to_string(i + 1) + " " + (codes[i].empty() ? "Main" : codes[i]);
  }
  menu += " (Enter: 1)? ";
  for (int wrong = 0; wrong < kLogInTries; ++wrong) {
    co_await link.Send(menu);
    std::string typed;
    // Any end but a full line gives up at once, an over-long answer included.
    if (co_await link.ReadLine(typed, true) != LogInLink::Answer::kLine) co_return std::nullopt;
    if (typed.empty()) co_return 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // The number is compared as text, so "0", "02" or a number past the list match nothing. The
      // default's empty code is skipped: it is picked by 1 or Enter, not by "main".
      if (typed == std::to_string(i + 1) || (!codes[i].empty() && CodeOf(typed) == codes[i])) co_return i;
    }
    co_await link.Send("There is no universe " + typed + ".\r\n");
  }
  co_await link.Send("That was the last try: goodbye.\r\n");
  co_return std::nullopt;
}

Task<LinkLogInResult> LinkLogIn(LogInLink& link, LogInContext& context, const LinkedCaller& caller) {
  Attempt a{link, context, caller.tag, {}};
  LinkLogInResult r;
  std::string typed = caller.name;
  // typed is captured by reference, so one claim serves the board's name first and then every
  // chosen name; set typed before each call. An empty answer means the name is now his.
  const auto claim = [&] { return context.links.Claim(caller, typed, context.player_exists); };
  co_await link.Start();
  std::string fault;
  try {
    r.player = co_await OffThread(context.files, [&] { return context.links.PlayerOf(caller); });
    // He has his player from before: no question is asked and claimed stays false.
    if (r.player) co_return r;
    std::string problem = co_await OffThread(context.files, claim);
    if (problem.empty()) {
      r.player = caller.name;
      r.claimed = true;
      co_return r;
    }
    co_await link.Send("\r\nYou cannot play here as " + caller.name + ": " + problem +
                       "\r\nChoose the name you will play as.\r\n");
    for (;;) {
      const std::optional<std::string> name = co_await AskName(a);
      if (!name) break;
      typed = *name;
      problem = co_await OffThread(context.files, claim);
      if (problem.empty()) {
        r.player = *name;
        r.claimed = true;
        co_return r;
      }
      // These refusals share the count with those inside AskName, so two unusable names and one
      // failed claim use up three tries.
      if (co_await RefuseAnswer(a, problem) == Step::kOver) break;
    }
  } catch (const std::exception& e) {
    fault = e.what();
  }
  if (!fault.empty()) co_await Cannot(a, fault);
  // AskName, RefuseAnswer and Cannot leave their reason in the Attempt, so it is copied only after
  // all of them are done.
  r.outcome = a.result.outcome;
  co_return r;
}

}  // namespace dh::host
