// nightloom-cli: the engine without windows, for tools, tests and observatory computers.

#include "cli/command.h"
#include "core/config.h"
#include "core/memory_tuning.h"
#include "model/data.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace nightloom::cli {

namespace {
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> table;
    return table;
}

void print_usage(std::FILE* stream) {
    std::fprintf(stream, "usage: nightloom-cli COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& [name, command] : commands())
        std::fprintf(stream, "  %-60s %s\n", command.usage, command.summary);
}
}  // namespace

CommandRegistration::CommandRegistration(const Command& command) { commands()[command.name] = command; }

bool load_settings() {
    try {
        DYNAMIC_DATA.is_first_run = config::setup(true);
        return true;
    } catch (const ConfigParseError& error) {
        std::fprintf(stderr, "nightloom-cli: cannot read settings file %s:\n%s\n",
                     qPrintable(config::settings_file_path()), error.what());
        return false;
    }
}

int usage_error(const char* usage, const QString& problem) {
    std::fprintf(stderr, "usage: nightloom-cli %s\nnightloom-cli: error: %s\n", usage, qPrintable(problem));
    return 2;
}

}  // namespace nightloom::cli

int main(int argc, char* argv[]) {
    nightloom::keep_freed_memory_for_reuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nightloom-cli"));
    using nightloom::cli::commands;
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        nightloom::cli::print_usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const auto found = commands().find(argv[1]);
    if (found == commands().end()) {
        std::fprintf(stderr, "nightloom-cli: unknown command '%s'\n", argv[1]);
        nightloom::cli::print_usage(stderr);
        return 2;
    }
    return found->second.run(QCoreApplication::arguments().mid(2));
}
