#pragma once
// The wait for a lock another node holds: one call that blocks in the
// kernel, ended by a signal of this thread's own once its time is up.
#include <functional>

namespace dh {

// Calls `wait`, one call that blocks in the kernel (a lock wait), again and
// again until it returns true or `seconds` of real time have passed; a
// signal for this thread interrupts it then. Returns whether `wait`
// finished in time. Only this thread is interrupted: a node's other threads
// and the kit's own signals are left alone.
bool WaitInKernelFor(double seconds, const std::function<bool()>& wait);

}  // namespace dh
