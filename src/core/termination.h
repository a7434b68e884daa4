#pragma once
// SIGINT, SIGTERM and SIGHUP for event-loop programs: the handler only raises a flag, which the
// event loop looks at every 50 ms and then runs the given action once, in the main thread.
// SIGHUP is the dropped SSH session or closed terminal a night's run must survive with its
// final images written, as on a requested stop.

#include <functional>

namespace nightloom {

void on_termination_signal(std::function<void()> action);

}  // namespace nightloom
