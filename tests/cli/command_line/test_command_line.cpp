// nightloom-cli as a shell sees it: every command's --help, the exit statuses of bad usage and
// of failed work, and progress shown on a terminal only.

#include "temp_home.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the built nightloom-cli as a child process and judges it by its exit status and by what
// arrives on each of its two output streams. Most tests go through cli(), which keeps the streams
// apart so that a message on the wrong one is noticed. The rules common to all commands are
// checked over the names parsed from the program's own help, so the layout of that list is part of
// what is tested. The terminal test starts its second process itself, since cli() only offers
// pipes.
struct CliRun {
    int status = -1;
    QString output;
    QString errors;
};

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A crash gives
// -1, which matches none of the statuses the tests ask for.
CliRun cli(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(NIGHTLOOM_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60'000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The commands as the program lists them, so a command added later is held to the same rules.
QStringList command_names() {
    const QString help = cli({QStringLiteral("--help")}).output;
    // Keeps what lies between the "Commands:" heading and the next blank line; the first word of
    // each line there is taken as a command's name.
    const QString list = help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList names;
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

TEST(CommandLine, EveryCommandAnswersHelpOnTheStandardOutput) {
    const QStringList names = command_names();
    // Guards the parsing too: if the help's layout changed and no names were found, the loops over
    // them would pass without checking anything.
    for (const char* name : {"align", "bench", "enhance", "inspect", "run", "serve", "simulate"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    for (const QString& name : names) {
        for (const char* flag : {"--help", "-h"}) {
            // The other arguments would be wrong or would start work: help comes first.
            const CliRun run = cli({name, QStringLiteral("--no-such-option"), QLatin1String(flag)});
            EXPECT_EQ(run.status, 0) << name.toStdString() << " " << flag;
            EXPECT_TRUE(run.output.startsWith(QStringLiteral("Usage: nightloom-cli ") + name))
                << run.output.toStdString();
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        }
    }
}

// The manual page is made from these texts: an option's line needs two spaces before its
// description to become a tagged paragraph, and the usage line is the page's synopsis.
TEST(CommandLine, EveryCommandsHelpListsItsOptionsAsItsUsageNamesThemWithExamples) {
    // Exactly two leading spaces and then a dash mark an option's line. Example lines are indented
    // as well but start with the program's name, so they do not match.
    static const QRegularExpression LISTED(QStringLiteral(R"(^  (--?[a-z][a-z-]*))"));
    // Allows one value word after the option, then requires at least two spaces: "  --count N
    // Frames to write" matches, while "  --count N Frames to write" does not.
    static const QRegularExpression TAGGED(QStringLiteral(R"(^  --?[a-z][a-z-]*( [^ ]+)?  +[^ ])"));
    // Finds long options only, after a space or an opening bracket, so a short flag in the usage
    // line need not be explained in the body.
    static const QRegularExpression IN_USAGE(QStringLiteral(R"([\[ ](--[a-z][a-z-]*))"));
    for (const QString& name : command_names()) {
        SCOPED_TRACE(name.toStdString());
        const QStringList lines = cli({name, QStringLiteral("--help")}).output.split(QLatin1Char('\n'));
        // The first line alone is taken as the usage, so a synopsis wrapped onto a second line
        // would lose the options placed there.
        const QString usage = lines.first();
        const QString body = lines.mid(1).join(QLatin1Char('\n'));
        for (const QString& line : lines.mid(1)) {
            const QRegularExpressionMatch listed = LISTED.match(line);
            if (!listed.hasMatch()) continue;
            EXPECT_TRUE(TAGGED.match(line).hasMatch()) << "two spaces before the description: " << line.toStdString();
            EXPECT_TRUE(usage.contains(listed.captured(1)))
                << listed.captured(1).toStdString() << " missing from the usage";
        }
        // The reverse check: the loop above finds options listed but absent from the usage, this
        // one finds options in the usage that the body never mentions.
        for (auto option = IN_USAGE.globalMatch(usage); option.hasNext();) {
            const QString named = option.next().captured(1);
            EXPECT_TRUE(body.contains(named)) << named.toStdString() << " is not explained";
        }
        EXPECT_TRUE(body.contains(QStringLiteral("\nExamples:\n  nightloom-cli ") + name));
    }
}

TEST(CommandLine, BadUsageIsStatusTwoWithTheSynopsisOnTheErrorOutput) {
    TempHome home;
    for (const QString& name : command_names()) {
        const CliRun run = cli({name, QStringLiteral("--no-such-option")});
        EXPECT_EQ(run.status, 2) << name.toStdString();
        // Nothing may reach the standard output on bad usage, or a script reading results from a
        // pipe would take the message for data.
        EXPECT_TRUE(run.output.isEmpty()) << name.toStdString() << ": " << run.output.toStdString();
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("Usage: nightloom-cli ") + name)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("nightloom-cli %1 --help").arg(name)))
            << run.errors.toStdString();
    }
    const CliRun unknown = cli({QStringLiteral("stak")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("unknown command 'stak'")));
    // No command at all counts as bad usage, not as a request for help, so the list of commands
    // goes to the error output with status 2.
    const CliRun bare = cli({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.output.isEmpty());
    EXPECT_TRUE(bare.errors.contains(QStringLiteral("Commands:")));
}

TEST(CommandLine, ProgramHelpAndVersionAreStatusZero) {
    const CliRun help = cli({QStringLiteral("-h")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: nightloom-cli COMMAND")));
    const CliRun version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    // Accepts exactly one line; the part after major and minor is free, so 1.4, 1.4.2 and
    // 1.4.0-rc1 would all pass.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^nightloom-cli \\d+\\.\\d+\\S*\n$")).match(version.output).hasMatch())
        << version.output.toStdString();
}

TEST(CommandLine, FailedWorkIsStatusOneWithTheReasonOnTheErrorOutput) {
    TempHome home;
    // Never created, so the command line is valid and only the work can fail: status 1 here, not
    // the 2 of bad usage.
    const QString missing = home.file(QStringLiteral("missing.fits"));
    const CliRun run = cli({QStringLiteral("inspect"), missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("\"ok\": false")));  // the JSON line stays for scripts
    EXPECT_TRUE(run.errors.contains(missing)) << run.errors.toStdString();
}

// script(1) gives the command a terminal; its standard output still goes to a file.
TEST(CommandLine, ProgressIsShownOnATerminalOnly) {
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty()) GTEST_SKIP() << "script(1) is not installed";
    QTemporaryDir folder;
    const QStringList simulate{
        QStringLiteral(NIGHTLOOM_CLI), QStringLiteral("simulate"), folder.filePath(QStringLiteral("frames")),
        QStringLiteral("--count"),     QStringLiteral("3"),        QStringLiteral("--size"),
        QStringLiteral("32x32"),       QStringLiteral("--seed"),   QStringLiteral("1")};

    // Drops the program's path, which cli() supplies itself; the terminal run below needs the
    // whole list.
    const CliRun piped = cli(simulate.mid(1));
    EXPECT_EQ(piped.status, 0);
    EXPECT_FALSE(piped.errors.contains(QStringLiteral("frames,"))) << piped.errors.toStdString();
    // One result line for each of the three frames asked for, with no progress mixed in.
    EXPECT_EQ(piped.output.count(QLatin1Char('\n')), 3);

    const QString paths = folder.filePath(QStringLiteral("paths.txt"));
    QProcess terminal;
    // The -e option makes script return the command's own exit status, without which the check on
    // exitCode would say nothing about the simulator. The words are joined into one shell command
    // so that the redirection works, which requires that no argument contains a space.
    terminal.start(script, {QStringLiteral("-qec"), simulate.join(QLatin1Char(' ')) + QStringLiteral(" > ") + paths,
                            QStringLiteral("/dev/null")});
    ASSERT_TRUE(terminal.waitForFinished(60'000));
    EXPECT_EQ(terminal.exitCode(), 0);
    // With the results redirected to the file, what script passes on here is what the command
    // wrote to its terminal.
    const QString screen = QString::fromLocal8Bit(terminal.readAllStandardOutput());
    EXPECT_TRUE(screen.contains(QStringLiteral("simulate: 3/3 frames, 100%"))) << screen.toStdString();
    QFile written(paths);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains('\r'));  // the results carry none of the progress
}

}  // namespace
