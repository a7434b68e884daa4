/*
 * Drives a tree watcher directly, without the scanner's rules about names, so folders show up
 * among the events too. Each test makes its changes after the watcher exists and then reads the
 * recorder, which is declared first and therefore outlives the watcher that points to it.
 */
#include "scan_recorder.h"

#include "scanner/tree_watcher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;
using namespace std::chrono_literals;

namespace {

// Where the system tells nothing, the periodic listing still finds every new file and move.
TEST(TreeWatcherTest, PollingAloneFindsCreationsAndMoves) {
    QTemporaryDir root;
    make_folder(root.filePath("a"));
    write_file(root.filePath("a/old.fits"));
    ScanRecorder recorder;
    // The false switches off the system's notifications and leaves the 50 ms listing. What exists
    // already, folder a and old.fits, is the starting state and gives no creation event.
    TreeWatcher watcher(root.path(), &recorder, TreeWatcherOptions{50ms, false});
    write_file(root.filePath("new.fits"));
    rename_path(root.filePath("a/old.fits"), root.filePath("moved.fits"));
    make_folder(root.filePath("b"));
    recorder.wait_for(3);
    recorder.settled(200ms);
    QStringList events = recorder.events();
    // One listing may find several changes together, so their order is left open.
    events.sort();
    EXPECT_EQ(events, QStringList({"created " + root.filePath("b"), "created " + root.filePath("new.fits"),
                                   "moved " + root.filePath("a/old.fits") + " -> " + root.filePath("moved.fits")}));
}

TEST(TreeWatcherTest, NothingIsReportedAfterStopIsRequested) {
    QTemporaryDir root;
    ScanRecorder recorder;
    TreeWatcher watcher(root.path(), &recorder, TreeWatcherOptions{20ms, true});
    watcher.request_stop();
    write_file(root.filePath("late.fits"));
    EXPECT_TRUE(recorder.settled(200ms).isEmpty());
}

}  // namespace
