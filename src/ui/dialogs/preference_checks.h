#pragma once
// Tests of the values typed or chosen in the preferences, before anything is stored.
// Each gives the translated reason why a value cannot work, or nothing when it can.

#include <QString>

#include <optional>

namespace nightloom::preference_checks {

inline constexpr int MIN_PORT = 1024;
inline constexpr int MAX_PORT = 65535;

// The port number when text is made of decimal digits only and lies in MIN_PORT..MAX_PORT.
std::optional<int> parse_port(const QString& text);

// True when a listening socket can be opened on the port on every interface right now.
bool is_port_free(int port);

// role: the folder's label ("work folder"). An empty path is not refused: it means "not
// chosen yet", and a session start says so.
std::optional<QString> check_existing_folder(const QString& role, const QString& path);
std::optional<QString> check_writable_folder(const QString& role, const QString& path);
// The scanner would take the program's own output files for new frames.
std::optional<QString> check_outside_scan_folder(const QString& role, const QString& path, const QString& scan_folder);

}  // namespace nightloom::preference_checks
