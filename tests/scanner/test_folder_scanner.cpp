/*
 * Runs a real folder scanner on scratch folders and compares the paths it reports with those a
 * test expects. A test changes the disk, waits with wait_for until the expected number of reports
 * is in, then calls settled so that a late or duplicate report would spoil the comparison. The
 * scan folder is set in the configuration before the scanner starts. Timing matters throughout:
 * listings come every 100 ms, and the pauses are chosen against that period.
 */
#include "message_recorder.h"
#include "scan_recorder.h"

#include "scanner/folder_scanner.h"

#include "core/config.h"
#include "core/log.h"
#include "temp_home.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace nightloom;
using namespace std::chrono_literals;

namespace {

class FolderScannerTest : public ::testing::Test {
protected:
    // The recorder is connected here, before a test can call start(), so no report goes
    // unrecorded.
    FolderScannerTest() : scanner(TreeWatcherOptions{100ms, true}) {
        config::set_scan_folder_path(scan.path());
        recorder.listen_to(scanner);
    }
    // Stopping comes before the members are destroyed. The recorder is declared last and so dies
    // first, and a report arriving after that would reach a dead object.
    ~FolderScannerTest() override { scanner.stop(); }

    QString path(const QString& relative) const { return scan.filePath(relative); }

    // Declared first, so it exists before the constructor body writes to the configuration and is
    // destroyed after the other members.
    TempHome home;
    QTemporaryDir scan;
    FolderScanner scanner;
    ScanRecorder recorder;
};

// Nineteen files are written and five are reported. The "tmp" prefix counts only in lower case and
// only at the front: tmplight.fits is dropped, TMP_light_001.fits and light_tmp.fits are kept. A
// partial-download suffix counts only at the end, so light_007.partial.fits is kept, while the
// case of an image suffix does not matter, as .CR2 and .FIT show.
TEST_F(FolderScannerTest, ReportsNewImagesButNotWorkInProgressNorSidecars) {
    scanner.start();
    MessageRecorder messages;
    for (const char* name :
         {".light_001.fits", "~light_001.fits", "tmp_light_001.fits", "tmplight.fits", "TMP_light_001.fits",
          "light_tmp.fits", "light_002.fits.part", "light_003.fits.PART", "light_004.cr2.tmp",
          "light_005.fits.crdownload", "light_006.fits.partial", "light_007.partial.fits", "notes.txt", "Thumbs.db",
          "light_008.xisf", "README", "session.json", "IMG_0009.CR2", "light_010.FIT"})
        write_file(path(name));
    recorder.wait_for(5);
    QStringList reported = recorder.settled();
    // Sorting goes by character code, which puts upper case ahead of lower case, hence IMG and TMP
    // before light.
    reported.sort();  // reported in the order the watcher lists them
    EXPECT_EQ(reported, QStringList({path("IMG_0009.CR2"), path("TMP_light_001.fits"), path("light_007.partial.fits"),
                                     path("light_010.FIT"), path("light_tmp.fits")}));
    EXPECT_TRUE(messages.all().isEmpty()) << "sidecars are passed over quietly";
}

TEST_F(FolderScannerTest, ADownloadRenamedFromItsPartialNameIsReportedOnceUnderItsName) {
    scanner.start();
    write_file(path("frame.fits.part"));
    // Three listing periods, enough for the unfinished name to have been listed before the rename.
    // The later report then has to come from the move, not from a first sight of the file.
    recorder.settled(300ms);
    rename_path(path("frame.fits.part"), path("frame.fits"));
    recorder.wait_for(1);
    EXPECT_EQ(recorder.settled(), QStringList({path("frame.fits")}));
}

// The work folder reached through a link from outside, the web folder as a link in the tree:
// what the program writes there never comes back as frames.
TEST_F(FolderScannerTest, FilesThisProgramWritesIntoTheScanTreeAreNotReported) {
    make_folder(path("output/work"));
    make_folder(path("output/web"));
    QTemporaryDir outside;
    const QString work_link = outside.filePath(QStringLiteral("work"));
    // The configured path and the path seen in the scan tree differ as text but lead to the same
    // folder, so comparing strings would not recognise the work folder.
    ASSERT_TRUE(QFile::link(path("output/work"), work_link));
    config::set_work_folder_path(work_link);
    config::set_web_folder_path(path("output/web"));
    scanner.start();
    write_file(QDir(work_link).filePath(QStringLiteral("stack_image.jpg")));
    write_file(path("output/web/web_image.jpg"));
    // A frame beside the two excluded folders shows that their parent is still watched. It is
    // written last, so its arrival also gives the earlier files their chance to show up.
    write_file(path("output/frame.fits"));
    recorder.wait_for(1);
    EXPECT_EQ(recorder.settled(), QStringList({path("output/frame.fits")}));
}

// Here leaving out the whole work folder would silence the scanner, since it is the scan folder
// itself. The two stack_image names must be dropped by name, while frame.fits in the same folder
// is still reported.
TEST_F(FolderScannerTest, AWorkFolderThatIsTheScanFolderThroughALinkHidesOnlyItsOwnImages) {
    QTemporaryDir outside;
    const QString work_link = outside.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QFile::link(scan.path(), work_link));
    config::set_work_folder_path(work_link);
    scanner.start();
    write_file(path("stack_image.jpg"));
    write_file(path("NTQstack_image-20261215.jpg"));
    write_file(path("frame.fits"));
    recorder.wait_for(1);
    EXPECT_EQ(recorder.settled(), QStringList({path("frame.fits")}));
}

TEST_F(FolderScannerTest, AFileRenamedIntoPlaceIsReportedOnceUnderItsNewName) {
    scanner.start();
    // Renamed before any listing saw the temporary name, then after one did.
    write_file(path("tmp_fast.fits"));
    rename_path(path("tmp_fast.fits"), path("fast.fits"));
    write_file(path("tmp_slow.fits"));
    recorder.settled(300ms);
    rename_path(path("tmp_slow.fits"), path("slow.fits"));
    recorder.wait_for(2);
    // The order is fixed because slow.fits gets its name only after the 300 ms pause, when
    // fast.fits has long been in place.
    EXPECT_EQ(recorder.settled(), QStringList({path("fast.fits"), path("slow.fits")}));
}

// The folders and their files are made in quick succession, so a file may already be there when
// its new folder is first noticed. It must be found all the same.
TEST_F(FolderScannerTest, ReportsFilesInSubfoldersMadeAfterTheStartAndInHiddenFolders) {
    scanner.start();
    make_folder(path("night1/sub"));
    write_file(path("night1/sub/frame.fits"));
    make_folder(path(".cache"));
    write_file(path(".cache/frame.fits"));
    recorder.wait_for(2);
    // Folders are no frames; only the last name is tested against the ignore rule.
    const QStringList reported = recorder.settled();
    // The set leaves the order open between the two folders; the size check below catches a
    // duplicate, which a set would swallow.
    EXPECT_EQ(std::set<QString>(reported.begin(), reported.end()),
              (std::set<QString>{path("night1/sub/frame.fits"), path(".cache/frame.fits")}));
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(FolderScannerTest, AFolderOfFramesMovedInFromOutsideIsReportedWithEachFrameOnce) {
    QTemporaryDir outside;
    make_folder(outside.filePath("batch"));
    for (const char* name : {"a.fits", "b.fits"}) write_file(outside.filePath(QStringLiteral("batch/") + name));
    scanner.start();
    // The whole folder arrives in a single rename, with no separate change for the files in it, so
    // the scanner has to look inside. The rename needs both folders on one file system, which
    // holds when both are made in the same temporary location.
    rename_path(outside.filePath("batch"), path("batch"));
    recorder.wait_for(2);
    EXPECT_EQ(recorder.settled(), QStringList({path("batch/a.fits"), path("batch/b.fits")}));
}

// The first start skips before.fits and night1/before.jpg, which makes 2, as notes.txt is no
// image. The second start adds paused.fits, written while stopped, which makes 3; during.fits was
// already reported and is left out of the count.
TEST_F(FolderScannerTest, OnlyFilesArrivingWhileWatchingAreReportedTheOthersCounted) {
    write_file(path("before.fits"));
    make_folder(path("night1"));
    write_file(path("night1/before.jpg"));
    write_file(path("notes.txt"));
    // Created before the first start, so that it catches the skip messages of both starts.
    MessageRecorder messages;
    scanner.start();
    write_file(path("during.fits"));
    recorder.wait_for(1);
    scanner.stop();
    write_file(path("paused.fits"));
    // Time for a wrong report of paused.fits to show up before watching resumes.
    recorder.settled();
    scanner.start();
    write_file(path("resumed.fits"));
    recorder.wait_for(2);
    EXPECT_EQ(recorder.settled(), QStringList({path("during.fits"), path("resumed.fits")}));
    // At the restart, the frame reported before is not counted again.
    EXPECT_EQ(messages.texts(QStringLiteral("INFO")),
              QStringList({QStringLiteral("Skipped 2 image files already in the scan folder"),
                           QStringLiteral("Skipped 3 image files already in the scan folder")}));
}

// Four reports are expected from three names: light.fits on its first writing, slow.fits once
// although it grew in three pieces, then before.fits and light.fits again after being overwritten.
// The last two come in name order, not in the order they were written.
TEST_F(FolderScannerTest, AFrameWrittenAnewInPlaceIsReportedAgainOneStillBeingWrittenOnce) {
    write_file(path("before.fits"));
    scanner.start();
    write_file(path("light.fits"), "first frame");
    recorder.wait_for(1);
    {
        // In pieces over several listings, each sooner than the listings' period.
        QFile growing(path("slow.fits"));
        ASSERT_TRUE(growing.open(QIODevice::WriteOnly));
        for (int piece = 0; piece < 3; ++piece) {
            growing.write("piece ");
            // Without the flush the pieces could stay in the buffer until the file closes, and the
            // file would never be seen growing.
            growing.flush();
            std::this_thread::sleep_for(20ms);
        }
    }
    recorder.settled(400ms);
    // Copied over, as `cp new.fits light.fits` does: same name, same inode, new content; the
    // frame that was there before the start counts the same.
    write_file(path("light.fits"), "second frame, another length");
    write_file(path("before.fits"), "a frame of tonight");
    recorder.wait_for(4);
    EXPECT_EQ(recorder.settled(),
              QStringList({path("light.fits"), path("slow.fits"), path("before.fits"), path("light.fits")}));
}

// A capture loop overwriting one name: each version that keeps still is a frame of its own,
// however soon it follows the one before (the listings here come every 100 ms).
TEST(FolderScannerRewriteTest, EachVersionOfAFileWrittenOverInPlaceIsReportedOnceItKeepsStill) {
    struct Case {
        const char* name;
        std::vector<std::chrono::milliseconds> pauses;  // before each version after the first
        int reports;
    };
    // Each case expects two reports: version 0, which is waited for, and the last version. In the
    // last case versions 1 and 2 are overwritten after 20 ms, before they have kept still, so four
    // versions still give two reports.
    const std::vector<Case> cases{
        {"rewritten a fifth of a listing later", {20ms}, 2},
        {"rewritten most of a listing later", {80ms}, 2},
        {"rewritten a listing and a half later", {150ms}, 2},
        {"rewritten three listings later", {300ms}, 2},
        {"rewritten three times quickly, then still", {20ms, 20ms, 20ms}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        QTemporaryDir scan;
        config::set_scan_folder_path(scan.path());
        FolderScanner scanner(TreeWatcherOptions{100ms, true});
        ScanRecorder recorder;
        recorder.listen_to(scanner);
        scanner.start();
        const QString light = scan.filePath(QStringLiteral("light.fits"));
        write_file(light, "version 0");
        recorder.wait_for(1);
        for (std::size_t i = 0; i < c.pauses.size(); ++i) {
            std::this_thread::sleep_for(c.pauses[i]);
            // Frames under one name have one length; the bytes differ.
            write_file(light, QByteArray("version ") + QByteArray::number(static_cast<int>(i + 1)));
        }
        // Taken right after the last write, without waiting. At that moment only version 0 may
        // have been reported; a second entry would mean that a passing version got through.
        const auto after_the_last_write = recorder.settled(0ms).size();
        recorder.wait_for(c.reports);
        // This constructor repeats the path, so two reports mean the list {light, light}.
        EXPECT_EQ(recorder.settled(), QStringList(c.reports, light));
        if (c.pauses.size() > 1) {
            EXPECT_LE(after_the_last_write, 1) << "only the final state is reported";
        }
        // The recorder was declared after the scanner and is destroyed first at the end of the
        // loop body, so the scanner must be stopped here.
        scanner.stop();
    }
}

TEST_F(FolderScannerTest, EachFileOfABurstOfAThousandIsReportedExactlyOnce) {
    scanner.start();
    std::set<QString> expected;
    for (int i = 0; i < 1000; ++i) {
        // Pads the number to four digits, so 7 becomes frame_0007.fits.
        const QString file = path(QStringLiteral("frame_%1.fits").arg(i, 4, 10, QLatin1Char('0')));
        write_file(file);
        expected.insert(file);
    }
    recorder.wait_for(1000, 10s);
    const QStringList reported = recorder.settled();
    // The count and the set are needed together: a duplicate making up for a lost file would pass
    // the count but not the set, and an extra duplicate would pass the set but not the count.
    EXPECT_EQ(reported.size(), 1000);
    EXPECT_EQ(std::set<QString>(reported.begin(), reported.end()), expected);
}

TEST_F(FolderScannerTest, StartFailsOnAMissingFolderAndStopIsHarmlessWhenIdle) {
    // Stops a scanner that was never started. The call at the end does the same after a failed
    // start, and the fixture's destructor then stops it once more.
    scanner.stop();
    config::set_scan_folder_path(path("missing"));
    try {
        scanner.start();
        // Reached only if start() did not throw; it records the failure and leaves the test.
        FAIL() << "start() on a missing folder";
    } catch (const ScannerStartError& error) {
        EXPECT_EQ(error.code, std::errc::no_such_file_or_directory);
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(path("missing")), -1) << error.what();
    }
    scanner.stop();
}

TEST_F(FolderScannerTest, AScanFolderDeletedWhileWatchingIsLoggedOnceAndWatchedAgainWhenBack) {
    // Keeps the last 50 log lines in memory, so they can be searched after the scanner's thread
    // has written them.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(50);
    const auto logger = get_logger("nightloom.streams.input");
    logger->sinks().push_back(sink);
    scanner.start();
    // Removes the folder itself along with its contents, so the listings that follow have nothing
    // to open.
    ASSERT_TRUE(QDir(scan.path()).removeRecursively());
    recorder.settled(500ms);  // five polling periods
    make_folder(scan.path());
    write_file(path("back.fits"));
    recorder.wait_for(1);
    // The logger is shared by the whole program, so the extra sink is taken off again. pop_back
    // removes the right one only while nothing else has added a sink since.
    logger->sinks().pop_back();
    EXPECT_EQ(recorder.settled(), QStringList({path("back.fits")}));
    const auto lines = sink->last_formatted();
    // Five periods pass without the folder, yet one line is expected: the loss is logged when it
    // happens, not at each failed listing.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("cannot be read") != std::string::npos; }),
              1);
}

TEST(InputScannerTest, FactoryKnowsOnlyTheFolderScanner) {
    // The returned owner is a temporary that lives to the end of this statement, long enough for
    // the cast to look at the object.
    EXPECT_NE(dynamic_cast<FolderScanner*>(InputScanner::create_scanner().get()), nullptr);
    try {
        InputScanner::create_scanner(QStringLiteral("FTP"));
        FAIL() << "unknown scanner type accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported scanner type : FTP");
    }
}

TEST(InputScannerTest, ANullPathIsNotBroadcast) {
    FolderScanner scanner;
    ScanRecorder recorder;
    recorder.listen_to(scanner);
    scanner.broadcast_image_path(QString());
    scanner.broadcast_image_path(QStringLiteral("/scan/a.fits"));
    // No pause is needed: the direct connection has recorded the path by the time
    // broadcast_image_path returns. The scanner is never started, so no folder is involved.
    EXPECT_EQ(recorder.settled(0ms), QStringList({QStringLiteral("/scan/a.fits")}));
}

}  // namespace
