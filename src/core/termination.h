#pragma once
// SIGINT and SIGTERM for event-loop programs: the handler only raises a flag, which the
// event loop looks at every 50 ms and then runs the given action once, in the main thread.

#include <functional>

namespace nightloom {

void on_termination_signal(std::function<void()> action);

}  // namespace nightloom
