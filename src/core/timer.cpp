/*
 * Times a scope with the steady clock and derives the end from the wall-clock start, so setting
 * the system clock meanwhile cannot bend the duration.
 */
#include "timer.h"

namespace nightloom {

namespace {
double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

Timer::Timer() : start(wall_clock_seconds()), _steady_start(std::chrono::steady_clock::now()) {}

Timer::~Timer() { stop(); }

void Timer::stop() {
    // The destructor stops again; the figures of the first stop stay.
    if (_stopped) return;
    _stopped = true;
    const auto steady_elapsed = std::chrono::steady_clock::now() - _steady_start;
    elapsed_in_milli = std::chrono::duration<double, std::milli>(steady_elapsed).count();
    end = start + elapsed_in_milli / 1000.0;
    elapsed_in_milli_as_str = QString::asprintf("%0.3f", elapsed_in_milli);
}

}  // namespace nightloom
