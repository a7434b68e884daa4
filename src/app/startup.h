#pragma once
// Start-up steps shared by the desktop program and the command-line companion.

#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace nightloom::startup {

// The system description, as debug lines.
void log_sys_info();

// Language prefix from the "lang" setting ("sys" reads the locale from the environment).
QString choose_language_prefix();

// Loads and installs the program's and the toolkit's catalogues for that prefix; the
// translators must outlive the application, so the caller keeps them.
std::vector<std::unique_ptr<QTranslator>> install_translators(const QString& prefix);

// "VERSION||machine||os" as one UDP datagram to the statistics host; errors are ignored and
// nothing is sent when the build names no host.
void call_home();

}  // namespace nightloom::startup
