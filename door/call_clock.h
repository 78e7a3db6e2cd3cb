#pragma once
// The clock a call's game runs on: the clock it is given, except that a
// sleep first sends what the kit has gathered. A line shown before a timed
// pause then reaches the caller before the pause, not with what follows it.
#include <functional>

#include "door/kit.h"
#include "store/clock.h"

namespace dh {

class CallClock : public Clock {
 public:
  CallClock(Clock& clock, Kit& kit) : clock_(clock), kit_(kit) {}
  DateTime Now() override { return clock_.Now(); }
  void Sleep(double seconds) override {
    kit_.Flush();
    clock_.Sleep(seconds);
  }
  bool WaitInKernel(double seconds, const std::function<bool()>& wait) override {
    return clock_.WaitInKernel(seconds, wait);
  }

 private:
  Clock& clock_;
  Kit& kit_;
};

}  // namespace dh
