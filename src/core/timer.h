#pragma once
// Elapsed time of a scope, for the timings the log and the benchmarks report.

#include <QString>

#include <chrono>

namespace nightloom {

// Elapsed-time scope: construct to start, call stop() (or leave the scope) to end.
// It writes nothing by itself; users read the fields once it is stopped.
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void stop();

    double start = 0.0;  // seconds since the epoch
    double end = 0.0;    // seconds since the epoch
    double elapsed_in_milli = 0.0;
    QString elapsed_in_milli_as_str;

private:
    std::chrono::steady_clock::time_point _steady_start;
    bool _stopped = false;
};

}  // namespace nightloom
