/*
 * Runs traced calls and a log adapter, then reads the log file back and matches its lines against
 * patterns. The tests that read the log create a TempHome first and call config::setup after it,
 * so that the log is written where log_text looks. The log level outlives a single test, so a test
 * that changes it has to put it back.
 */
#include "core/trace.h"

#include "core/config.h"
#include "temp_home.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace nightloom;

namespace {
constexpr const char* LOGGER_NAME = "nightloom.test";

struct Calculator {
    int add(int a, int b) {
        NL_TRACE(this, a, b);
        // The sum passes through _trace.result so that the log can show it, and comes back as the
        // return value.
        return _trace.result(a + b);
    }
    void fail(const QString& why) {
        NL_TRACE(this, why);
        // Leaving by an exception skips _trace.result, so the log gets the call line but no
        // "returned" line.
        throw std::runtime_error(why.toStdString());
    }
};

QString log_text(const TempHome& home) {
    // Lines may still sit in the loggers' buffers, so they are flushed before the file is read.
    spdlog::apply_all([](const auto& logger) { logger->flush(); });
    QFile file(home.file(QStringLiteral("nightloom.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}  // namespace

TEST(CallTrace, WritesCallAndReturnLinesAtDebugLevel) {
    TempHome home;
    config::setup();
    set_log_level(spdlog::level::debug);
    Calculator calculator;
    EXPECT_EQ(calculator.add(2, 3), 5);
    EXPECT_THROW(calculator.fail(QStringLiteral("boom")), std::runtime_error);
    const QString log = log_text(home);
    EXPECT_TRUE(log.contains(
        QRegularExpression(R"(Calculator\.add\(\) called with : \(<object at 0x[0-9a-f]+>, 2, 3\) - \{\})")));
    EXPECT_TRUE(log.contains(QRegularExpression(R"(Calculator\.add\(\) returned 5 in \d+\.\d{3} ms)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Calculator.fail() called with")));
    EXPECT_FALSE(log.contains(QStringLiteral("Calculator.fail() returned")));
    // Back to info, because WritesNothingAboveDebug sets no level and relies on debug being off.
    set_log_level(spdlog::level::info);
}

TEST(CallTrace, WritesNothingAboveDebug) {
    TempHome home;
    config::setup();
    Calculator calculator;
    calculator.add(1, 1);
    EXPECT_FALSE(log_text(home).contains(QStringLiteral("Calculator.add")));
}

TEST(LogLine, LayoutOfThreadLoggerAndLevelFields) {
    TempHome home;
    config::setup();
    NightloomLogAdapter(LOGGER_NAME).warning(QStringLiteral("hello"));
    const QString log = log_text(home);
    // MultilineOption lets ^ and $ match at line ends within the whole log; the fraction of a
    // second is optional.
    EXPECT_TRUE(log.contains(QRegularExpression(
        R"(^=MainThread   nightloom.test       WARNING  \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d{6})? hello$)",
        QRegularExpression::MultilineOption)))
        << log.toStdString();
}

TEST(QualifiedName, FromPrettyFunction) {
    EXPECT_EQ(qualified_name_of("void nightloom::Controller::start_session()"),
              QStringLiteral("Controller.start_session"));
    EXPECT_EQ(qualified_name_of("QString nightloom::get_timestamp()"), QStringLiteral("get_timestamp"));
    // The :: inside the return type and the trailing const must not end up in the name.
    EXPECT_EQ(qualified_name_of("std::vector<int> nightloom::Image::dimensions() const"),
              QStringLiteral("Image.dimensions"));
}
