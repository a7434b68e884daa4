#pragma once
// Subcommands of nightloom-cli register themselves: one file per command, each with
//   NIGHTLOOM_CLI_COMMAND(inspect, USAGE, "Describe image files", run_inspect);
// USAGE is the command's usage text. Its first line is the synopsis after the program name
// ("inspect [--pipeline] FILE..."); the lines after it, if any, are shown by --help and in the
// manual page: each argument and option on a line of its own as "  --option VALUE  what it
// does" (two blanks before the description), then paragraphs of plain text.
// The function gets the arguments after the command name and gives the exit status:
// EXIT_DONE, EXIT_FAILED when the work could not be done, or EXIT_USAGE through usage_error.
// "nightloom-cli COMMAND --help" (or -h) is answered before the function is called.

#include <QStringList>

namespace nightloom::cli {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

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

// Prints the synopsis of usage and the problem on the error output; gives EXIT_USAGE.
int usage_error(const char* usage, const QString& problem);

}  // namespace nightloom::cli

#define NIGHTLOOM_CLI_COMMAND(name, usage, summary, function) \
    static const ::nightloom::cli::CommandRegistration name##_registration({#name, usage, summary, function})
