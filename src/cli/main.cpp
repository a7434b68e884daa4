// nightloom-cli: the engine without windows, for tools, tests and observatory computers.
// Every command answers --help here, so that no command's own parser has to.

#include "app/program_live_data.h"
#include "cli/command.h"
#include "core/config.h"
#include "core/memory_tuning.h"
#include "model/program_names.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <string>

namespace nightloom::cli {

namespace {
constexpr const char* PROGRAM = "nightloom-cli";

// Commands register from constructors that may run before main, in an order that is not fixed
// between source files. A table inside the function is made at the first call, so it exists
// whichever registration comes first.
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> table;
    return table;
}

// Takes the arguments after the command's name. "-- --help" gives false, as the search ends at the
// separator.
bool asks_for_help(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--")) return false;  // what follows is the command's own
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) return true;
    }
    return false;
}

// A usage text must therefore open with its synopsis line, the command's name first and without
// the program's name, which the callers add.
QString synopsis(const char* usage) { return QString::fromUtf8(usage).section(QLatin1Char('\n'), 0, 0); }

// The name a command's usage text starts with.
QString command_name(const char* usage) { return synopsis(usage).section(QLatin1Char(' '), 0, 0); }

void print_program_help(std::FILE* stream) {
    std::fprintf(stream,
                 "Usage: %s COMMAND [ARGUMENTS]\n"
                 "   or: %s COMMAND --help\n"
                 "   or: %s --version\n"
                 "\n"
                 "Nightloom's live-stacking engine without windows, for scripts, tests and observatory\n"
                 "computers. Every command exits with status 0 when its work is done, 1 when it failed (the\n"
                 "reason is on the error output) and 2 for a usage error. Long runs show their progress on\n"
                 "the error output while it is a terminal.\n"
                 "\n"
                 "Commands:\n",
                 PROGRAM, PROGRAM, PROGRAM);
    // The map keeps the commands sorted by name, whatever order they registered in.
    for (const auto& [name, command] : commands()) std::fprintf(stream, "  %-10s %s\n", name.c_str(), command.summary);
    std::fprintf(stream,
                 "\n"
                 "Options:\n"
                 "  -h, --help  show this help, or a command's with COMMAND --help, and exit\n"
                 "  --version   show the version and exit\n");
}

// The usage text's lines after the synopsis, without blank lines around them.
QString details(const char* usage) {
    // Removes whole blank lines at the start but keeps the indentation of the first line with
    // text, so that option columns stay aligned.
    static const QRegularExpression blank_ends(QStringLiteral("^(\\s*\\n)+|\\s+$"));
    return QString::fromUtf8(usage).section(QLatin1Char('\n'), 1).remove(blank_ends);
}

void print_command_help(const Command& command) {
    // The full stop is added here, so a command's summary has to come without one.
    std::printf("Usage: %s %s\n\n%s.\n", PROGRAM, qPrintable(synopsis(command.usage)), command.summary);
    if (const QString text = details(command.usage); !text.isEmpty()) std::printf("\n%s\n", qPrintable(text));
}
}  // namespace

// The table holds a copy, but the texts the command points to must live on. A second command of
// the same name replaces the first.
CommandRegistration::CommandRegistration(const Command& command) { commands()[command.name] = command; }

// main does not call this, so a command that needs the settings has to. On false the reason is
// already on the error output. Exceptions other than a parse error pass through to the caller.
bool load_settings() {
    try {
        DYNAMIC_DATA.is_first_run = config::setup(true);
        return true;
    } catch (const ConfigParseError& error) {
        std::fprintf(stderr, "%s: cannot read settings file %s:\n%s\n", PROGRAM,
                     qPrintable(config::settings_file_path()), error.what());
        return false;
    }
}

// Returns the status as well, so that a command can print the problem and end in one return
// statement.
int usage_error(const char* usage, const QString& problem) {
    std::fprintf(stderr, "Usage: %s %s\n%s: error: %s\nTry '%s %s --help' for more information.\n", PROGRAM,
                 qPrintable(synopsis(usage)), PROGRAM, qPrintable(problem), PROGRAM, qPrintable(command_name(usage)));
    return EXIT_USAGE;
}

}  // namespace nightloom::cli

int main(int argc, char* argv[]) {
    using namespace nightloom::cli;
    nightloom::keep_freed_memory_for_reuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(PROGRAM));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        // A missing command is a usage error, so the help goes to the error output; help that was
        // asked for goes to the standard output with the status for success.
        print_program_help(stderr);
        return EXIT_USAGE;
    }
    const QString& first = arguments.front();
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        print_program_help(stdout);
        return EXIT_DONE;
    }
    if (first == QLatin1String("--version")) {
        std::printf("%s %s\n", PROGRAM, qPrintable(nightloom::VERSION));
        return EXIT_DONE;
    }
    const auto found = commands().find(first.toStdString());
    if (found == commands().end()) {
        std::fprintf(stderr, "%s: unknown command '%s'\nTry '%s --help' for the list of commands.\n", PROGRAM,
                     qPrintable(first), PROGRAM);
        return EXIT_USAGE;
    }
    // Answered before the command runs, so help is given even when the other arguments are wrong
    // or the settings cannot be read.
    if (asks_for_help(arguments.mid(1))) {
        print_command_help(found->second);
        return EXIT_DONE;
    }
    // The command gets its arguments without its own name, and its result becomes the exit status.
    return found->second.run(arguments.mid(1));
}
