#pragma once
// Small facilities shared by the whole program.

#include <QString>

#include <chrono>
#include <cstdint>
#include <stdexcept>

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

    double start = 0.0;             // seconds since the epoch
    double end = 0.0;               // seconds since the epoch
    double elapsed_in_milli = 0.0;
    QString elapsed_in_milli_as_str;

private:
    std::chrono::steady_clock::time_point _steady_start;
    bool _stopped = false;
};

// Base of the program's own error types: a message for a title, details to explain it. what()
// says both, so that a handler of any std::exception shows the whole of it.
class NightloomException : public std::runtime_error {
public:
    NightloomException(QString message, QString details);

    QString message;
    QString details;
};

// Local date and time "YYYY-MM-DD HH:MM:SS.ffffff"; the fraction is left out when it is zero.
QString get_timestamp();

// "1.500 KiB" style text with binary prefixes.
QString human_readable_byte_size(double num);

// Whole text of a compiled-in resource (":/..."), empty when it cannot be read.
QString get_text_content_of_resource(const QString& resource_uri);

// Bytes the system can give to processes without swapping (MemAvailable on Linux).
std::int64_t available_memory();

// "0:01:30", "1 day, 0:00:05", "2 days, 3:04:05": seconds rounded half to even.
QString format_duration(double seconds);

// Python-like text forms used in user messages and trace lines.
QString text_of(bool value);
QString text_of(double value);

}  // namespace nightloom
