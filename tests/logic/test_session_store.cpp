// A session's stack saved as it grows and continued after a kill at any moment: the result is
// the uninterrupted run's, bit for bit; a saved state that cannot be trusted is refused whole.
#include "core/config.h"
#include "core/messaging.h"
#include "logic/session_autosaver.h"
#include "logic/session_errors.h"
#include "logic/session_keeper.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "output/session_store.h"
#include "stack/step_stacker.h"
#include "star_field.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Builds small synthetic star frames, feeds them to a StepStacker, saves its state through
// save_session or the SessionAutosaver, and checks what load_session gives to a second stacker.
// Stacking the same frame numbers twice must give equal bytes, so frames are a pure function of
// their index and results are compared by memory. The kill test starts this same test binary again
// as a child, passes it a folder through the environment, and ends it at a chosen delay. Other
// cases damage the saved state, limit file size, change target or resume with a broken filter.
// State shared by a whole process, such as the configuration, the message hub and the file size
// limit, is set by the tests that need it.
extern char** environ;

using namespace nightloom;

namespace {

constexpr int FRAME_COUNT = 10;
// Set in the child's environment by the parent. Its value is the work folder, and its absence
// makes the child test skip in an ordinary run.
constexpr const char* CHILD_FOLDER = "NIGHTLOOM_TEST_SESSION_FOLDER";
// Only the presence of this variable counts; the value is not read.
constexpr const char* CHILD_FILTERED = "NIGHTLOOM_TEST_SESSION_FILTERED";

// A filter wheel's turns: each filter's stack starts after the reference, and the satellite
// trail falls in a joined filter's stack.
const char* const FILTER_OF_FRAME[FRAME_COUNT] = {"L", "L", "R", "L", "Ha", "R", "L", "Ha", "R", "L"};

// A drifting, slowly turning field with its own noise in each frame, and a satellite trail
// in one, so that the alignment, the clipping statistics and the gate all carry state.
ImagePtr frame(int index, bool filtered = false) {
    using namespace stelmatch::testing;
    const cv::Size size(180, 140);
    const auto stars = random_stars(70, cv::Rect2d(0, 0, size.width, size.height), 7);
    // Motion grows with the index: frame 5 is turned by 0.01 and shifted by (3.5, -2.0) relative
    // to frame 0, which has no motion.
    const auto moved = transformed(stars, about_centre({90, 70}, 0.002 * index, 1.0, {0.7 * index, -0.4 * index}));
    cv::Mat pixels = render(size, moved, {100.0, 5.0, 1.5, static_cast<std::uint64_t>(index + 1)});
    // The trail is drawn after rendering, so it overwrites stars and noise with a flat 4000. With
    // filters on, frame 5 belongs to R, between R frames 2 and 8.
    if (index == 5) cv::line(pixels, {0, 20}, {179, 120}, cv::Scalar(4000), 1);
    auto image = std::make_shared<Image>(pixels);
    image->origin = QStringLiteral("FILE : frame-%1.fits").arg(index);
    image->exposure_time = 30;
    if (filtered) image->filter = QLatin1String(FILTER_OF_FRAME[index]);
    return image;
}

// Type and shape are compared first, so that the byte length worked out from a also fits b. The
// memcmp reads one unbroken block, so both matrices must be continuous. Unlike a comparison of
// values, it tells 0.0 from -0.0 and accepts NaNs with the same bits.
bool same_bits(const cv::Mat& a, const cv::Mat& b) {
    return a.type() == b.type() && arrays::shape(a) == arrays::shape(b) &&
           std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}

// Every filter's stack, pixels and coverage.
struct Result {
    std::vector<SavedStack> stacks;

    // The form of std::equal with both end iterators makes lists of different length unequal
    // instead of reading past the shorter one.
    bool operator==(const Result& other) const {
        return std::equal(stacks.begin(), stacks.end(), other.stacks.begin(), other.stacks.end(),
                          [](const SavedStack& a, const SavedStack& b) {
                              return a.filter == b.filter && a.size == b.size && same_bits(a.pixels, b.pixels) &&
                                     same_bits(a.counts, b.counts);
                          });
    }
};

// Stacks the frames from the given index to the last and flattens the state into one list. When
// from equals FRAME_COUNT nothing is stepped and the stacker's present state is returned, which is
// what a child killed after its last save leads to.
Result stack(StepStacker& stacker, int from, bool filtered = false) {
    for (int index = from; index < FRAME_COUNT; ++index) stacker.step(frame(index, filtered));
    SavedStack saved = stacker.saved_stack();
    Result result{std::move(saved.other_filters)};
    // The main stack joins the list as an entry of its own, so its nested list is emptied before
    // it is moved in.
    saved.other_filters.clear();
    result.stacks.insert(result.stacks.begin(), std::move(saved));
    // Sorting by filter name makes the comparison independent of which filter was the main stack
    // and of the order in which the others joined.
    std::sort(result.stacks.begin(), result.stacks.end(),
              [](const SavedStack& a, const SavedStack& b) { return a.filter < b.filter; });
    return result;
}

// Gives the stackers in a test their common queue and photo profile. GoogleTest builds a new
// fixture for each test, and these members outlive the stackers, which are locals of the test
// body.
class SessionStoreTest : public ::testing::Test {
protected:
    SignalingQueue queue;
    PhotoProfile photo;
};

}  // namespace

// The other side of the kill test: stacks every frame, handing each new state to the
// autosaver, until the parent kills it.
TEST_F(SessionStoreTest, ChildStacksAndSaves) {
    const char* folder = std::getenv(CHILD_FOLDER);
    if (!folder) GTEST_SKIP() << "run by KilledAtAnyMomentResumesToTheSameBits";
    const bool filtered = std::getenv(CHILD_FILTERED) != nullptr;
    StepStacker stacker(queue, photo);
    SessionAutosaver autosaver;
    for (int index = 0; index < FRAME_COUNT; ++index) {
        stacker.step(frame(index, filtered));
        SavedSession session;
        session.stack = stacker.saved_stack();
        // The parent sets this choice on its own stacker before going on, so it has to travel with
        // the stack.
        session.choices.sigma_clipping = stacker.sigma_clipping();
        autosaver.submit(std::move(session), QString::fromLocal8Bit(folder));
    }
    // A child that is not killed in time lets its last save finish before the test ends.
    autosaver.wait();
}

// Frames without a filter, and frames through a filter wheel: a stack per filter, all saved.
class KilledSessionTest : public SessionStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledSessionTest, KilledAtAnyMomentResumesToTheSameBits) {
    const bool filtered = GetParam();
    StepStacker uninterrupted(queue, photo);
    // The reference result comes from one stacker that sees the ten frames without a break.
    const Result expected = stack(uninterrupted, 0, filtered);
    ASSERT_EQ(uninterrupted.size(), FRAME_COUNT);
    // The wheel's table names L, R and Ha, hence three stacks; unfiltered frames share one. The
    // size checked above is still 10 in both cases, as it counts frames over the filters together.
    ASSERT_EQ(expected.stacks.size(), filtered ? 3U : 1U);

    // Moments from the process start to well after it has stacked everything.
    const int kill_after_ms[] = {0,   5,   15,  30,  45,  60,  80,  100, 120, 140,
                                 160, 180, 200, 230, 260, 300, 350, 400, 500, 700};
    int resumed_midway = 0;
    for (const int delay : kill_after_ms) {
        QTemporaryDir work;
        // The environment list below holds bare pointers into these byte arrays, so they must stay
        // alive and unchanged until posix_spawn has returned.
        const QByteArray variable = QByteArray(CHILD_FOLDER) + '=' + QFile::encodeName(work.path());
        const QByteArray filtered_variable = QByteArray(CHILD_FILTERED) + "=1";
        std::vector<char*> environment{const_cast<char*>(variable.constData())};
        if (filtered) environment.push_back(const_cast<char*>(filtered_variable.constData()));
        // The inherited entries follow the test's own, so a lookup that stops at the first match
        // finds the folder set here.
        for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
        // The list passed to posix_spawn must end with a null pointer.
        environment.push_back(nullptr);
        const char* filter = "--gtest_filter=SessionStoreTest.ChildStacksAndSaves";
        // On Linux this path names the running executable, so the child is the same test binary,
        // narrowed by the filter to the one test that stacks and saves.
        char* argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment.data()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it is gone before its folder is read; kill alone
        // only sends the signal.
        int status = 0;
        ::waitpid(child, &status, 0);

        StepStacker resumed(queue, photo);
        int from = 0;
        // Without a manifest the child died before its first complete save, and the new stacker
        // starts from frame 0.
        if (QFile::exists(session_folder(work.path()) + QStringLiteral("/manifest.json"))) {
            const SavedSession saved = load_session(work.path());
            resumed.set_sigma_clipping(saved.choices.sigma_clipping);
            resumed.restore(saved.stack);
            // Frames are stacked in index order and each one counts, so the total over the filters
            // is also the index of the next frame. After frames 0 to 3 the total is 4, and
            // stacking goes on with frame 4.
            from = saved.stack.total_size();
            if (from < FRAME_COUNT) ++resumed_midway;
        }
        const Result result = stack(resumed, from, filtered);
        EXPECT_TRUE(result == expected) << "killed after " << delay << " ms, resumed at " << from;
        EXPECT_EQ(resumed.size(), FRAME_COUNT);
        // Each kill left at most the state being written beside the whole one.
        EXPECT_LE(QDir(session_folder(work.path())).entryList({QStringLiteral("stack-*.fits")}).size(), 2);
    }
    // If the kills all fell before the first save or after the last, the comparisons above would
    // pass without a single resume in the middle of a session.
    EXPECT_GT(resumed_midway, 0) << "no kill fell inside the session: the moments need widening";
}

// Runs the kill test once with false and once with true, and gives the two runs readable names in
// place of indices.
INSTANTIATE_TEST_SUITE_P(Frames, KilledSessionTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "ThroughFilters" : "Unfiltered";
});

TEST_F(SessionStoreTest, UntrustworthyStateIsRefusedWhole) {
    StepStacker stacker(queue, photo);
    // With filters on, frames 0 to 2 are L, L and R, so the saved session has a main stack and
    // exactly one entry in other_filters.
    for (int index = 0; index < 3; ++index) stacker.step(frame(index, true));
    SavedSession session;
    session.stack = stacker.saved_stack();
    const auto manifest_of = [](const QString& work) {
        return session_folder(work) + QStringLiteral("/manifest.json");
    };
    // Replaces one top-level value and leaves the rest of the manifest valid, so the refusal can
    // be put down to that value. The file is closed between reading and writing because an open
    // QFile cannot be opened again in another mode.
    const auto edit_manifest = [&](const QString& work, const char* key, const QJsonValue& value) {
        QFile file(manifest_of(work));
        file.open(QIODevice::ReadOnly);
        QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        manifest.insert(QLatin1String(key), value);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(manifest).toJson());
    };
    const auto planes_of = [](const QString& work) {
        return session_folder(work) + QLatin1Char('/') +
               QDir(session_folder(work)).entryList({QStringLiteral("stack-*.fits")}).value(0);
    };
    // Each case pairs a way to damage a good session with a piece of text that the resulting error
    // must contain.
    const struct {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* said;
    } cases[] = {
        {"nothing saved", [](const QString& work) { QDir(session_folder(work)).removeRecursively(); },
         "no saved session"},
        {"manifest cut short", [&](const QString& work) { QFile(manifest_of(work)).resize(100); }, "cut short"},
        {"planes cut short", [&](const QString& work) { QFile(planes_of(work)).resize(5000); }, "cut short"},
        {"another format", [&](const QString& work) { edit_manifest(work, "format_version", 99); }, "format 99"},
        {"planes of another size",
         [&](const QString& work) {
             // The planes on disk stay 180 by 140 pixels; just the shape announced for them
             // changes.
             edit_manifest(work, "shape", QJsonArray{10, 10});
         },
         "another size"},
        {"a filter's planes missing",
         [&](const QString& work) {
             QFile file(manifest_of(work));
             file.open(QIODevice::ReadOnly);
             QJsonArray others = QJsonDocument::fromJson(file.readAll()).object().value("other_filters").toArray();
             QJsonObject copy = others.at(0).toObject();
             // The session holds L and R only. A copy of the R entry under the name Ha announces a
             // third stack for which no planes were saved.
             copy.insert("filter", "Ha");
             others.append(copy);
             edit_manifest(work, "other_filters", others);
         },
         "unreadable"},
    };
    for (const auto& c : cases) {
        QTemporaryDir work;
        // A new folder and a new save for each case keep one kind of damage from hiding another.
        save_session(session, work.path());
        c.spoil(work.path());
        try {
            load_session(work.path());
            // This failure is recorded without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SessionStoreError& error) {
            // Matching the message as well as the type makes sure the state is refused for the
            // intended reason and not for some other defect.
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << c.name << ": " << error.what();
        }
    }

    // Frames of another size than the saved stack's are refused, and the stack goes on unchanged.
    QTemporaryDir work;
    save_session(session, work.path());
    StepStacker resumed(queue, photo);
    resumed.restore(load_session(work.path()).stack);
    // This frame has 100 rows and 120 columns, against 140 rows and 180 columns in the stack.
    auto other = std::make_shared<Image>(cv::Mat(100, 120, CV_32F, cv::Scalar(100)));
    // The spy is attached after the restore, so the one report expected below belongs to the frame
    // of the wrong size.
    QSignalSpy reports(&resumed, &Stacker::frame_reported_signal);
    resumed.step(other);
    ASSERT_EQ(reports.count(), 1);
    const auto report = reports.at(0).at(0).value<FrameReport>();
    EXPECT_EQ(report.verdict, FrameVerdict::failed);
    EXPECT_TRUE(report.reason.contains(QStringLiteral("don't match stack content"))) << report.reason.toStdString();
    EXPECT_EQ(resumed.size(), 3);
}

TEST_F(SessionStoreTest, FramesComeBackWithTheTimeTheyArrived) {
    StepStacker stacker(queue, photo);
    // Starting at index 8 stacks just frames 8 and 9, enough for a stack to save; the result
    // returned is not needed.
    stack(stacker, FRAME_COUNT - 2);
    SavedSession session;
    session.stack = stacker.saved_stack();
    FrameReport report;
    report.frame = QStringLiteral("m42_0007.fits");
    // The 250 milliseconds matter: a time written in whole seconds would not compare equal after
    // loading.
    report.arrived = QDateTime(QDate(2027, 1, 4), QTime(23, 41, 7, 250), QTimeZone::utc());
    session.frames = {report};
    QTemporaryDir work;
    save_session(session, work.path());
    const SavedSession loaded = load_session(work.path());
    ASSERT_EQ(loaded.frames.size(), 1u);
    EXPECT_EQ(loaded.frames[0].arrived, report.arrived);
}

// A disk that fills up: each save fails, the log says so once, and the state saved before is
// still read whole; once there is room again, saves go on.
TEST_F(SessionStoreTest, AFullDiskKeepsTheStateBeforeAndSaysSoOnce) {
    StepStacker stacker(queue, photo);
    QTemporaryDir work;
    SessionAutosaver autosaver;
    // Submits the stacker's present state and waits for the outcome, turning the background save
    // into a call that returns whether it succeeded.
    const auto save = [&] {
        SavedSession session;
        session.stack = stacker.saved_stack();
        autosaver.submit(std::move(session), work.path());
        return autosaver.wait();
    };
    stacker.step(frame(0));
    stacker.step(frame(1));
    ASSERT_TRUE(save());

    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    // Writes beyond 20 kB fail as on a full disk (EFBIG instead of ENOSPC).
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. Keeping the hard limit as it was lets the process raise the
    // soft one again afterwards. A frame has 25,200 pixels, so uncompressed planes pass 20,000
    // bytes even at one byte per pixel. The signal is ignored beforehand because by default
    // SIGXFSZ ends the process.
    const rlimit small{20000, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    // Two failed saves in a row are needed to show that the second adds no further warning.
    for (int index = 2; index < 4; ++index) {
        stacker.step(frame(index));
        EXPECT_FALSE(save());
    }
    // The limit covers the whole process, so it is lifted before anything else is written. The
    // checks inside the loop are EXPECTs, which do not return early and so cannot skip this.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler);

    int warnings = 0;
    for (const QList<QVariant>& message : messages)
        warnings += message.at(0).toString().contains(QStringLiteral("could not be saved")) ? 1 : 0;
    // The hub may carry other messages too, so only those with the matching text are counted.
    EXPECT_EQ(warnings, 1);
    // The state on disk is still the one saved after frames 0 and 1, and the single planes file
    // below shows that the failed saves left none of their own behind.
    EXPECT_EQ(load_session(work.path()).stack.size, 2);
    EXPECT_EQ(QDir(session_folder(work.path())).entryList({QStringLiteral("stack-*.fits")}).size(), 1);
    ASSERT_TRUE(save());
    // The stacker kept frames 2 and 3 in memory while saving failed, so the next good save holds
    // four frames.
    EXPECT_EQ(load_session(work.path()).stack.size, 4);
}

// Frames that name another target start a stack of their own, and the one they left is set
// aside in a folder named after it; frames that name none keep to the stack.
TEST_F(SessionStoreTest, AnotherTargetStartsAStackAndTheOneBeforeIsSetAside) {
    TempHome home;
    config::setup();
    QTemporaryDir work;
    // The keeper is not handed a folder, yet the finished stack is looked for under this one, so
    // it is set before the keeper is used.
    config::set_work_folder_path(work.path());
    const auto named = [](int index, const char* target) {
        ImagePtr image = frame(index);
        // A null target leaves the frame's object name as it was, which stands for a frame that
        // names no target.
        if (target) image->object_name = QLatin1String(target);
        return image;
    };
    const struct {
        bool per_target;
        int final_size;
        // With a stack per target, frames 0 to 3 stay together and frames 4 and 5 start anew,
        // giving a final size of 2 and one change. Without it the six frames share one stack.
        int changes;
    } cases[] = {{true, 2, 1}, {false, 6, 0}};
    for (const auto& c : cases) {
        StackingSettings settings;
        settings.stack_per_target = c.per_target;
        StepStacker stacker(queue, photo, settings);
        DynamicData live_data;
        SessionKeeper keeper(live_data, stacker);
        QSignalSpy changes(&stacker, &Stacker::target_changed_signal);
        // The stacker does not know the keeper; this connection hands over the finished stack. The
        // lambda holds the keeper by reference, so frames may be stepped only while the keeper
        // exists.
        QObject::connect(&stacker, &Stacker::target_changed_signal,
                         [&](const SavedStack& finished, const ImagePtr&, const QString& next) {
                             keeper.set_aside(finished, next);
                         });
        for (const auto& [index, target] : std::vector<std::pair<int, const char*>>{
                 {0, "M 42"}, {1, "m  42"}, {2, "M 42"}, {3, nullptr}, {4, "NGC 7000/North"}, {5, "NGC 7000/North"}})
            stacker.step(named(index, target));
        // The stack must be fully written before it is loaded below.
        ASSERT_TRUE(keeper.wait());
        EXPECT_EQ(stacker.size(), c.final_size) << c.per_target;
        ASSERT_EQ(changes.count(), c.changes);
        if (!c.changes) continue;
        EXPECT_EQ(changes.at(0).at(2).toString(), QStringLiteral("NGC 7000/North"));
        const SavedSession set_aside = load_session(work.filePath(QStringLiteral("M 42")));
        // The four frames include "m  42", which differs in case and spacing, and frame 3, which
        // names nothing. The folder and the stored name keep the spelling of the first frame.
        EXPECT_EQ(set_aside.stack.size, 4);
        EXPECT_EQ(set_aside.stack.object, QStringLiteral("M 42"));
    }
}

// A saved session through filters is taken up whole, with the choices that made it; one whose
// stack cannot be continued is refused before the stacker's choices change.
TEST_F(SessionStoreTest, ResumeTakesUpEveryFilterOrChangesNothing) {
    StepStacker source(queue, photo);
    for (int index = 0; index < 5; ++index) source.step(frame(index, true));
    SavedSession good;
    good.stack = source.saved_stack();
    good.choices = {StackingMode::sum, false, true, with_minimum_match_count(7)};
    SavedSession broken = good;
    // The last filter is the damaged one, so a resume that applied stacks one by one would already
    // have changed the stacker on reaching it. Copies of a cv::Mat share memory, but the different
    // size forces a new allocation here, so good keeps its coverage.
    broken.stack.other_filters.back().counts = cv::Mat::zeros(10, 10, CV_16U);

    const struct {
        const char* name;
        const SavedSession& session;
        bool taken;
    } cases[] = {{"whole", good, true}, {"a filter's coverage of another size", broken, false}};
    for (const auto& c : cases) {
        QTemporaryDir work;
        save_session(c.session, work.path());
        StepStacker stacker(queue, photo);
        DynamicData live_data;
        SessionKeeper keeper(live_data, stacker);
        bool refused = false;
        try {
            keeper.resume(work.path());
        } catch (const SessionError&) {
            refused = true;
        }
        // The checks from here to the exposure time run for both cases: a resumed stacker shows
        // the saved choices, a refused one still has a new stacker's values.
        EXPECT_EQ(refused, !c.taken) << c.name;
        EXPECT_EQ(stacker.stacking_mode(), c.taken ? StackingMode::sum : StackingMode::mean) << c.name;
        EXPECT_EQ(stacker.align_before_stack(), !c.taken) << c.name;
        EXPECT_EQ(stacker.settings().minimum_match_count, c.taken ? 7 : StackingSettings{}.minimum_match_count)
            << c.name;
        EXPECT_EQ(stacker.size(), c.taken ? 5 : 0) << c.name;
        // Five frames of 30 seconds make 150; after a refusal the live data must still read zero.
        EXPECT_DOUBLE_EQ(live_data.total_exposure_time(), c.taken ? 150.0 : 0.0) << c.name;
        if (!c.taken) continue;
        const SavedStack resumed = stacker.saved_stack();
        // The filters are listed in the order they first came, L at frame 0, R at frame 2 and Ha
        // at frame 4, while other_filters leaves out the main stack and so has two entries.
        EXPECT_EQ(resumed.filters, (QStringList{"L", "R", "Ha"}));
        EXPECT_EQ(resumed.other_filters.size(), 2U);
        EXPECT_EQ(saved_session_summary(work.path())->frames, 5);
    }
    // Continued on another night, every filter's stack goes on.
    StepStacker next_night(queue, photo);
    next_night.continue_from(good.stack);
    EXPECT_EQ(next_night.size(), 5);
    EXPECT_EQ(next_night.saved_stack().other_filters.size(), 2U);
    // Frame 5 is an R frame, so it has to land on a filter's stack that was carried over and is
    // not the main one.
    next_night.step(frame(5, true));
    EXPECT_EQ(next_night.size(), 6);
}

// Two frames in a row that cannot be aligned on a reference still alone replace it; a save and
// a resume between them must not make the count start again.
TEST_F(SessionStoreTest, ALoneReferenceKeepsItsFailuresAcrossAResume) {
    using namespace stelmatch::testing;
    // Each seed gives an unrelated star field, so no two of these frames can be aligned.
    const auto field = [](std::uint64_t seed) {
        const cv::Size size(180, 140);
        auto image = std::make_shared<Image>(
            render(size, random_stars(70, cv::Rect2d(0, 0, size.width, size.height), seed), {100.0, 5.0, 1.5, seed}));
        image->origin = QStringLiteral("FILE : field-%1.fits").arg(seed);
        return image;
    };
    StackingSettings settings;
    settings.quality_gate = true;
    QTemporaryDir work;
    // The run without a resume sets the expected behaviour, and the second must match it with a
    // save and a restore between the two failures.
    for (const bool resumed_between : {false, true}) {
        StepStacker stacker(queue, photo, settings);
        stacker.step(field(1));
        stacker.step(field(2));
        // Field 2 could not be aligned, so the reference is still alone and one failure has been
        // counted.
        ASSERT_EQ(stacker.size(), 1);
        StepStacker resumed(queue, photo, settings);
        if (resumed_between) {
            SavedSession session;
            session.stack = stacker.saved_stack();
            save_session(session, work.path());
            resumed.restore(load_session(work.path()).stack);
        }
        StepStacker& going_on = resumed_between ? resumed : stacker;
        going_on.step(field(3));
        EXPECT_EQ(going_on.size(), 1) << resumed_between;
        // The size is 1 whether or not the reference was replaced, so the name of the reference
        // frame is what shows that field 3 took over.
        EXPECT_TRUE(going_on.saved_stack().reference_report.frame.endsWith(QStringLiteral("field-3.fits")))
            << resumed_between;
    }
}

// A colour stack taken up again is still a colour stack: the next colour frame is stacked on it.
TEST_F(SessionStoreTest, AColourStackGoesOnWithColourFrames) {
    const auto colour = [](int index) {
        const ImagePtr grey = frame(index);
        cv::Mat planes = arrays::make({3, grey->data.rows, grey->data.cols}, CV_32F);
        for (int k = 0; k < 3; ++k) {
            // The plane has to be a view into planes for the next line to fill the colour image.
            // It already has the size and type that convertTo asks for, so OpenCV writes into it
            // without allocating new memory.
            cv::Mat plane = arrays::plane(planes, k);
            // The factors are 0.8, 1.0 and 1.2, so the three planes differ in brightness while
            // their stars stay in the same places.
            grey->data.convertTo(plane, CV_32F, 0.8 + 0.2 * k);
        }
        auto image = std::make_shared<Image>(planes, ColourAxis::first);
        image->origin = grey->origin;
        return image;
    };
    StepStacker stacker(queue, photo);
    stacker.step(colour(0));
    stacker.step(colour(1));
    QTemporaryDir work;
    SavedSession session;
    session.stack = stacker.saved_stack();
    save_session(session, work.path());
    StepStacker resumed(queue, photo);
    resumed.restore(load_session(work.path()).stack);
    QSignalSpy reports(&resumed, &Stacker::frame_reported_signal);
    resumed.step(colour(2));
    ASSERT_EQ(reports.count(), 1);
    const auto report = reports.at(0).at(0).value<FrameReport>();
    EXPECT_EQ(report.verdict, FrameVerdict::accepted) << report.reason.toStdString();
    EXPECT_EQ(resumed.size(), 3);
    // The size alone would not show that the colour planes survived, so the stacked image is
    // checked as well.
    EXPECT_TRUE(resumed.last_stack()->is_color());
}
