#pragma once
// Another node acting at the moment a game draws: a battle fought between
// two draws must not let a change made there land unseen. Draw number `at`
// (from 1) of this chance first starts `act` on a node of its own, in a
// thread of its own, and is taken once the act has ended or has called
// ready(). An act that will wait for a lock the game holds calls ready()
// first, so that the game goes on and lets go of it; the act then goes on as
// a node would.
#include <exception>
#include <functional>
#include <thread>

#include "testing/universe.h"

namespace dh::testing {

class ActAtDraw : public ScriptedRandom {
 public:
  using Act = std::function<void(Node& node, const std::function<void()>& ready)>;
  ActAtDraw(int at, Act act) : at_(at), act_(std::move(act)) {}
  ~ActAtDraw() override;
  ActAtDraw(const ActAtDraw&) = delete;
  ActAtDraw& operator=(const ActAtDraw&) = delete;

  int Random(int n) override;
  // Waits for the act to end; rethrows what it threw.
  void Finish();

 private:
  int at_, drawn_ = 0;
  Act act_;
  std::thread thread_;
  std::exception_ptr failure_;
};

// Whether an open file description other than a fresh one holds record n of
// DHDATA.DAT locked for writing: another node's change of it would wait.
bool LockedElsewhere(int n);

// A game on this node like `like` (its terminal and session values) with a
// data file of its own, whose chance and clock are these: a clock of the
// system's waits in real time for a lock the other node holds.
std::unique_ptr<Game> GameLike(Game& like, RandomSource& chance, Clock& clock);

}  // namespace dh::testing
