// Reading a reported path: memory guard, completeness wait, the bounded wait for files that
// vanish or stay empty, the ticket.

#include "image_fixtures.h"
#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "core/config.h"
#include "core/log.h"
#include "processing/file_reader.h"

#include <fitsio.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

using namespace nightloom;

namespace {
constexpr std::int64_t MiB = 1024 * 1024;
std::int64_t plenty_of_memory() { return 64LL * 1024 * MiB; }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

TEST(FileReader, ReadsTheFileAndTicketsItWithThePathAsReceived) {
    TempHome home;
    const QString path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);
    FileReader reader(TestProfile(0.01), plenty_of_memory);
    const QString as_received = QDir(home.path()).filePath(QStringLiteral("./light.fits"));
    const ImagePtr image = reader.process_image(as_received);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ticket, as_received);
    EXPECT_EQ(image->origin, QStringLiteral("FILE : ") + QFileInfo(path).canonicalFilePath());
}

TEST(FileReader, AFileIsReadOnlyOnceItsSizeHasSettled) {
    TempHome home;
    const QString whole = home.file(QStringLiteral("whole.fits"));
    fixtures::write_fits(whole, fixtures::ramp(64, 64, CV_16U), USHORT_IMG);
    const QByteArray bytes = fixtures::read_bytes(whole);
    const QString path = home.file(QStringLiteral("growing.fits"));
    // Empty at first, then half written: read at either moment it would be an error.
    fixtures::write_bytes(path, {});
    FileReader reader(TestProfile(0.25), plenty_of_memory);
    MessageRecorder messages;
    auto reading = std::async(std::launch::async, [&] { return reader.process_image(path); });
    QThread::msleep(100);
    fixtures::write_bytes(path, bytes.left(bytes.size() / 2));
    QThread::msleep(300);
    fixtures::write_bytes(path, bytes);
    const ImagePtr image = reading.get();
    ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
    EXPECT_EQ(image->data.rows, 64);
    EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty());
}

TEST(FileReader, MissingOrEmptyFilesAreGivenUpAfterTheBoundedWait) {
    TempHome home;
    const QString empty = home.file(QStringLiteral("empty.fits"));
    fixtures::write_bytes(empty, {});
    const std::vector<std::pair<QString, QString>> cases{
        {empty, QStringLiteral("file still empty after 0.3 s")},
        {home.file(QStringLiteral("deleted.fits")), QStringLiteral("file missing for 0.3 s")},
    };
    for (const auto& [path, error] : cases) {
        FileReader reader(VisualProfile(), plenty_of_memory, 0.3);
        MessageRecorder messages;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(reader.process_image(path));
        EXPECT_GE(seconds_since(start), 0.3);
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR")),
                  QStringList{QStringLiteral("Error reading from file %1 : %2").arg(path, error)});
    }
}

TEST(FileReader, BoundedWaitIsTenSecondsForObserversLongerForPhotographers) {
    EXPECT_DOUBLE_EQ(FileReader::default_missing_file_timeout(VisualProfile()), 10.0);
    EXPECT_DOUBLE_EQ(FileReader::default_missing_file_timeout(PhotoProfile()), 30.0);
}

TEST(FileReader, WaitsWhileMemoryIsShortLoggingEveryLook) {
    TempHome home;
    const QString path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(50);
    sink->set_pattern("%v");
    const auto logger = get_logger("nightloom.processing");
    logger->sinks().push_back(sink);
    // Code 3 keeps 2 GiB free; codes beyond the table keep the largest amount.
    for (int code : {3, 9}) {
        config::set_preserved_mem(code);
        int looks = 0;
        FileReader reader(TestProfile(0.01), [&looks] { return ++looks <= 2 ? 1536 * MiB : 4096 * MiB; });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(reader.process_image(path));
        EXPECT_EQ(looks, 3);
        EXPECT_GE(seconds_since(start), 0.4);
    }
    logger->sinks().pop_back();
    int waiting_lines = 0;
    for (const std::string& line : sink->last_formatted())
        if (line.find("RAM amount to preserve: 2.000 GiB / Available: 1.500 GiB. Waiting...") != std::string::npos)
            ++waiting_lines;
    EXPECT_EQ(waiting_lines, 4);
}

TEST(FileReader, EnoughMemoryMeansNoWait) {
    TempHome home;
    const QString path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);
    config::set_preserved_mem(0);
    int looks = 0;
    FileReader reader(TestProfile(0.01), [&looks] {
        ++looks;
        return 300 * MiB;
    });
    EXPECT_TRUE(reader.process_image(path));
    EXPECT_EQ(looks, 1);
}
