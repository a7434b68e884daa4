/*
 * Checks small helpers that stand alone: sizes and durations as text, time stamps, a scope timer,
 * resource text, free memory and the exception type. The exact text is compared where it depends
 * only on the input, and just the layout or a range where it depends on the clock or the machine.
 */
#include "core/errors.h"
#include "core/system_resources.h"
#include "core/text_forms.h"
#include "core/timer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace nightloom;

// The unit goes by the size without its sign, in steps of 1024, so -2048 becomes -2.000 KiB. YiB
// is the last unit, and beyond it the number grows instead.
TEST(HumanReadableByteSize, Table) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0.000 B"},
        {1023, "1023.000 B"},
        {1023.9999, "1024.000 B"},  // the prefix follows the magnitude, not its rounded text
        {1024, "1.000 KiB"},
        {1536, "1.500 KiB"},
        {268435456, "256.000 MiB"},
        {-5, "-5.000 B"},
        {-2048, "-2.000 KiB"},
        {std::pow(1024.0, 8), "1.000 YiB"},
        {std::pow(1024.0, 9), "1024.000 YiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(human_readable_byte_size(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Seconds are rounded before they are split, so 86399.6 becomes a full day and not 23:59:60.
// 183845 is 2 * 86400 + 11045, and 11045 s is 3:04:05.
TEST(FormatDuration, Table) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00:00"},
        {90, "0:01:30"},
        {43509, "12:05:09"},
        {0.5, "0:00:00"},
        {1.5, "0:00:02"},
        {2.5, "0:00:02"},  // ties to even
        {86405, "1 day, 0:00:05"},
        {183845, "2 days, 3:04:05"},
        {86399.6, "1 day, 0:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_duration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(Timestamp, LayoutWithOrWithoutMicroseconds) {
    const QRegularExpression layout(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(\.\d{6})?$)"));
    for (int i = 0; i < 20; ++i) {
        const QString stamp = get_timestamp();
        EXPECT_TRUE(layout.match(stamp).hasMatch()) << stamp.toStdString();
        // A stamp that falls on a whole second has no fraction at all, so six zeros must not
        // appear.
        if (stamp.contains('.')) EXPECT_NE(stamp.right(6), QStringLiteral("000000"));
    }
}

TEST(Timer, MeasuresTheScopeAndFormatsThreeDecimals) {
    Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.stop();
    // One millisecond less than the sleep, as slack between the two clocks.
    EXPECT_GE(timer.elapsed_in_milli, 19.0);
    // start and end are in seconds, the elapsed time in milliseconds.
    EXPECT_NEAR(timer.end - timer.start, timer.elapsed_in_milli / 1000, 1e-6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d{3}$)")).match(timer.elapsed_in_milli_as_str).hasMatch());
}

TEST(Resources, MissingResourceGivesEmptyText) {
    EXPECT_TRUE(get_text_content_of_resource(QStringLiteral(":/no/such/file.css")).isEmpty());
}

TEST(AvailableMemory, IsPositiveAndBelowTotal) {
    const auto bytes = available_memory();
    // The upper limit is a fixed 1 PiB, not the memory of this machine.
    EXPECT_GT(bytes, 0);
    EXPECT_LT(bytes, std::int64_t(1) << 50);
}

TEST(NightloomException, CarriesMessageAndDetailsAndSaysBoth) {
    const NightloomException error(QStringLiteral("Could not save settings"), QStringLiteral("Permission denied"));
    EXPECT_EQ(error.message, QStringLiteral("Could not save settings"));
    EXPECT_EQ(error.details, QStringLiteral("Permission denied"));
    EXPECT_STREQ(error.what(), "Could not save settings: Permission denied");
    // Without details the separator must go too.
    EXPECT_STREQ(NightloomException(QStringLiteral("Nothing to add"), QString()).what(), "Nothing to add");
}
