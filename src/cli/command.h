#pragma once
// Subcommands of nightloom-cli register themselves: one file per command, each with
//   NIGHTLOOM_CLI_COMMAND(inspect, "inspect [--pipeline] FILE...", "Describe image files", run_inspect);
// The function gets the arguments after the command name and gives the exit status.

#include <QStringList>

namespace nightloom::cli {

using CommandFunction = int (*)(const QStringList& arguments);

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    CommandFunction run;
};

struct CommandRegistration {
    explicit CommandRegistration(const Command& command);
};

// Settings and logging as the desktop program has them, with the console log on the error
// output so that results on the standard output stay machine-readable. Gives false (after
// printing why) when the settings file cannot be read.
bool load_settings();

// Prints "nightloom-cli USAGE" and the problem on the error output; gives the usage status 2.
int usage_error(const char* usage, const QString& problem);

}  // namespace nightloom::cli

#define NIGHTLOOM_CLI_COMMAND(name, usage, summary, function) \
    static const ::nightloom::cli::CommandRegistration name##_registration({#name, usage, summary, function})
