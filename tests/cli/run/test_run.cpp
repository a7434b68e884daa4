// nightloom-cli run as an observatory computer runs it: refusals at start with the setting to
// mend, and the exit status after a stop by signal, with the final images written or not.
// Each run gets a home folder of its own; the test runs in a network namespace with loopback only.

#include "program_test.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMap>

#include <csignal>
#include <optional>

namespace {

class RunCommand : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* name : {"scan", "work", "web"}) ASSERT_TRUE(QDir().mkpath(folder(name)));
    }

    void write_settings(const QString& lines) const {
        QFile file(settings_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("[main]\nscan_folder_path = %1\nwork_folder_path = %2\nweb_folder_path = %3\n")
                        .arg(folder("scan"), folder("work"), folder("web")) +
                    lines)
                       .toUtf8());
    }

    int run_to_end() {
        program.start(QStringLiteral(NIGHTLOOM_CLI), {QStringLiteral("run")});
        EXPECT_TRUE(program.waitForFinished(60000));
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Starts the session (through the given wrapper command, if any), lets it stack a few
    // simulated frames, sends the signal and gives the exit status.
    int stack_then_signal(int signal, const QStringList& wrapper = {}) {
        const QStringList command = wrapper + QStringList{QStringLiteral(NIGHTLOOM_CLI), QStringLiteral("run")};
        program.start(command.first(), command.mid(1));
        EXPECT_TRUE(program.waitForStarted());
        EXPECT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image.jpg"), 30000));
        EXPECT_TRUE(wait_until_scanning());
        EXPECT_TRUE(simulate_frames(folder("scan")));
        // The web image's small twin comes with every result (and the work folder may be out of
        // this process's sight, in a mount namespace of the run's own).
        EXPECT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image_preview.jpg"), 60000));
        EXPECT_TRUE(signal_program(signal)) << "the program ended before it was asked to";
        EXPECT_TRUE(program.waitForFinished(60000));
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    int final_files(const char* pattern) const {
        return static_cast<int>(QDir(folder("work")).entryList({QLatin1String(pattern)}, QDir::Files).size());
    }

    // Starts the run and waits until its session is up (the waiting image is in place).
    void start_session(const QStringList& options = {}) {
        QFile::remove(QDir(folder("web")).filePath(QStringLiteral("web_image.jpg")));
        program.start(QStringLiteral(NIGHTLOOM_CLI), QStringList{QStringLiteral("run")} + options);
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image.jpg"), 30000));
        ASSERT_TRUE(wait_until_scanning());
    }

    // The waiting image is up a moment before the scanner has taken stock of the folder; a
    // frame moved in during that moment counts as one that was there before the session.
    bool wait_until_scanning() {
        program.setReadChannel(QProcess::StandardError);
        bool scanning = false;
        for (int waited = 0; waited < 30000 && !scanning; waited += 20) {
            scanning = program.peek(1 << 22).contains("Input scanner started");
            if (!scanning) QTest::qWait(20);
        }
        program.setReadChannel(QProcess::StandardOutput);
        return scanning;
    }

    int stop(int signal = SIGTERM) {
        EXPECT_TRUE(signal_program(signal)) << "the program ended before it was asked to";
        EXPECT_TRUE(program.waitForFinished(120000));
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // The verdict of each frame line on the standard output, by frame name; a frame with two
    // lines fails the test.
    QMap<QString, QString> verdicts() {
        QMap<QString, QString> by_frame;
        for (const QByteArray& line : program.readAllStandardOutput().trimmed().split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject report = QJsonDocument::fromJson(line).object();
            const QString frame = report[QStringLiteral("frame")].toString();
            EXPECT_FALSE(by_frame.contains(frame)) << "two lines for " << frame.toStdString();
            by_frame[frame] = report[QStringLiteral("verdict")].toString();
        }
        return by_frame;
    }

    QByteArray errors;
};

// Simulated grey frames of one sky, each under its own name, written into a folder beside the
// scan folder so that they can be dropped in at once.
QStringList render_frames(const QString& folder, int count, const char* size, const QStringList& more = {}) {
    QProcess simulator;
    simulator.start(
        QStringLiteral(NIGHTLOOM_CLI),
        QStringList{QStringLiteral("simulate"), folder, QStringLiteral("--count"), QString::number(count),
                    QStringLiteral("--format"), QStringLiteral("fits"), QStringLiteral("--size"), QLatin1String(size),
                    QStringLiteral("--stars"), QStringLiteral("150"), QStringLiteral("--seed"), QStringLiteral("5")} +
            more);
    EXPECT_TRUE(simulator.waitForFinished(120000) && simulator.exitCode() == 0);
    QStringList frames;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("frame_*.fits")}, QDir::Files, QDir::Name))
        frames << QDir(folder).filePath(name);
    return frames;
}

QString moved_into(const QString& frame, const QString& folder) {
    const QString target = QDir(folder).filePath(QFileInfo(frame).fileName());
    EXPECT_TRUE(QFile::rename(frame, target));
    return target;
}

// An integer card of a FITS header, as cfitsio writes it: "KEY     =                    7".
std::optional<long> fits_integer(const QString& path, const char* key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(2880 * 4);
    for (qsizetype card = 0; card + 80 <= header.size(); card += 80) {
        const QByteArray text = header.mid(card, 80);
        if (text.left(8).trimmed() != key) continue;
        bool ok = false;
        const long value = text.mid(10, 20).trimmed().toLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

TEST_F(RunCommand, RefusesToStartWithTheSettingToMend) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 8124));
    QFile text_file(QDir(home.path()).filePath(QStringLiteral("notes.fits")));
    ASSERT_TRUE(text_file.open(QIODevice::WriteOnly));
    text_file.write("not an image\n");
    text_file.close();
    const struct {
        const char* settings;  // null: no settings file at all
        const char* problem;
        const char* fix;
    } cases[] = {
        {nullptr, "No scan folder is set", "set scan_folder_path in the settings file"},
        {"www_server_port = 8124\n", "Port 8124 is already in use.", "set www_server_port to a free port"},
        {"use_master_dark = 1\nmaster_dark_file_path = ~/missing.fits\n", "is not a readable image",
         "Set master_dark_file_path to a master dark image, or use_master_dark = 0"},
        {"use_master_dark = 1\nmaster_dark_file_path = ~/notes.fits\n", "is not a readable image",
         "Set master_dark_file_path to a master dark image, or use_master_dark = 0"},
        {"use_master_flat = 1\nmaster_flat_file_path = ~/notes.fits\n", "is not a readable image",
         "Set master_flat_file_path to a master flat image, or use_master_flat = 0"},
        {"use_master_dark = 1\n", "Choose your master dark or switch it off", "master_dark_file_path"},
    };
    for (const auto& c : cases) {
        QFile::remove(settings_path());
        if (c.settings) write_settings(QLatin1String(c.settings));
        EXPECT_EQ(run_to_end(), 1) << c.problem;
        EXPECT_TRUE(errors.contains(c.problem)) << errors.constData();
        EXPECT_TRUE(errors.contains(c.fix)) << errors.constData();
        EXPECT_FALSE(QFile::exists(QDir(folder("web")).filePath(QStringLiteral("index.html"))))
            << "nothing started: " << c.problem;
    }
}

TEST_F(RunCommand, HangUpEndsLikeAStopWithTheFinalImagesWritten) {
    write_settings(QStringLiteral("www_server_port = 8125\nbackground_extraction = 1\nsave_extracted_fits = 1\n"));
    EXPECT_EQ(stack_then_signal(SIGHUP), 0) << errors.constData();
    EXPECT_EQ(final_files("stack_image_final-*.jpg"), 1);
    EXPECT_EQ(final_files("stack_linear_final-*.fits"), 1);
    EXPECT_EQ(final_files("stack_linear_extracted_final-*.fits"), 1) << "the stack without its sky, beside it";
    // One JSON line per frame on the standard output, the first its reference.
    const QList<QByteArray> lines = program.readAllStandardOutput().trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QByteArray& line : lines) {
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        EXPECT_TRUE(report[QStringLiteral("frame")].toString().startsWith(QStringLiteral("frame_")))
            << line.constData();
        // A frame the stop overtook was never measured.
        if (report[QStringLiteral("verdict")].toString() != QLatin1String("late"))
            EXPECT_TRUE(report.contains(QStringLiteral("fwhm"))) << line.constData();
    }
    EXPECT_EQ(QJsonDocument::fromJson(lines.first()).object()[QStringLiteral("verdict")].toString(),
              QStringLiteral("reference"));
}

TEST_F(RunCommand, AFinalImageThatDoesNotFitOnTheDiskGoesToAFallbackFolderAndEndsWithStatusOne) {
    if (const auto reason = small_work_disk_unavailable()) GTEST_SKIP() << reason->toStdString();
    write_settings(QStringLiteral("www_server_port = 8126\n"));
    // The temporary folder, on another file system than the full work disk.
    ASSERT_TRUE(QDir().mkpath(folder("tmp")));
    QProcessEnvironment environment = program.processEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder("tmp"));
    program.setProcessEnvironment(environment);
    EXPECT_EQ(stack_then_signal(SIGTERM, with_small_work_disk({})), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("A final image could not be saved")) << errors.constData();
    const QStringList kept = QDir(folder("tmp")).entryList({QStringLiteral("stack_linear_final-*.fits")});
    ASSERT_EQ(kept.size(), 1) << "the stack is kept";
    EXPECT_TRUE(errors.contains(QDir(folder("tmp")).filePath(kept.first()).toUtf8())) << "and the log says where";
}

// Frames far larger than the quick ones of the other tests, dropped in all at once after the
// reference, so that the stop meets one in the stacker's hands and the others still waiting.
TEST_F(RunCommand, AStopWithFramesInFlightSavesExactlyTheFramesReportedStackedAndNamesEveryFrame) {
    constexpr int FRAMES = 8;
    for (const int stop_after_ms : {300, 1500}) {
        SCOPED_TRACE(stop_after_ms);
        for (const char* name : {"scan", "work", "web", "staging"}) {
            QDir(folder(name)).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder(name)));
        }
        write_settings(QStringLiteral("www_server_port = 8127\nsave_linear_fits = 1\n"));
        const QStringList frames = render_frames(folder("staging"), FRAMES, "4144x2822");
        ASSERT_EQ(frames.size(), FRAMES);
        ASSERT_NO_FATAL_FAILURE(start_session());
        moved_into(frames.first(), folder("scan"));
        ASSERT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image_preview.jpg"), 60000))
            << program.readAllStandardError().constData();
        for (const QString& frame : frames.mid(1)) moved_into(frame, folder("scan"));
        QTest::qWait(stop_after_ms);
        EXPECT_EQ(stop(), 0) << errors.constData();

        const QMap<QString, QString> by_frame = verdicts();
        QStringList lines;
        for (auto verdict = by_frame.begin(); verdict != by_frame.end(); ++verdict)
            lines << verdict.key() + QLatin1Char(' ') + verdict.value();
        SCOPED_TRACE(lines.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(by_frame.size(), FRAMES) << "every frame has its line";
        const long stacked = std::count_if(by_frame.begin(), by_frame.end(), [](const QString& verdict) {
            return verdict == QLatin1String("reference") || verdict == QLatin1String("accepted");
        });
        for (const QString& verdict : by_frame)
            EXPECT_TRUE(QStringList({"reference", "accepted", "late"}).contains(verdict)) << verdict.toStdString();
        const QStringList finals = QDir(folder("work")).entryList({QStringLiteral("stack_linear_final-*.fits")});
        ASSERT_EQ(finals.size(), 1);
        EXPECT_EQ(fits_integer(QDir(folder("work")).filePath(finals.first()), "NCOMBINE"), std::optional(stacked))
            << "the final stack holds the frames reported stacked";
        EXPECT_EQ(final_files("stack_image_final-*.jpg"), 1);
    }
}

// A frame that cannot be read and a copy of a frame under a second name each get their line;
// a night in which no frame could be stacked ends with status 1.
TEST_F(RunCommand, EveryFrameThatArrivesHasAVerdictAndANightWithNoneStackedFails) {
    write_settings(QStringLiteral("www_server_port = 8128\n"));
    const QStringList frames = render_frames(folder("staging"), 1, "320x240");
    ASSERT_EQ(frames.size(), 1);
    const auto write_text = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4000, 'x'));
    };
    const auto wait_for_lines = [this](int count) {
        QByteArray seen;
        for (int waited = 0; waited < 60000 && seen.count('\n') < count; waited += 200) {
            QTest::qWait(200);
            seen = program.peek(1 << 20);
        }
        return seen.count('\n') >= count;
    };

    ASSERT_NO_FATAL_FAILURE(start_session());
    write_text(folder("staging") + QStringLiteral("/broken.fits"));
    moved_into(folder("staging") + QStringLiteral("/broken.fits"), folder("scan"));
    ASSERT_TRUE(wait_for_lines(1));
    EXPECT_EQ(stop(), 1) << "nothing was stacked";
    EXPECT_TRUE(errors.contains("None of the 1 frame(s) that arrived was stacked")) << errors.constData();
    EXPECT_EQ(verdicts(), (QMap<QString, QString>{{QStringLiteral("broken.fits"), QStringLiteral("failed")}}));

    ASSERT_NO_FATAL_FAILURE(start_session());
    const QString first = moved_into(frames.first(), folder("scan"));
    ASSERT_TRUE(wait_for_lines(1));
    ASSERT_TRUE(QFile::copy(first, folder("staging") + QStringLiteral("/copy.fits")));
    moved_into(folder("staging") + QStringLiteral("/copy.fits"), folder("scan"));
    ASSERT_TRUE(wait_for_lines(2));
    EXPECT_EQ(stop(), 0) << errors.constData();
    EXPECT_EQ(verdicts(), (QMap<QString, QString>{{QStringLiteral("frame_0001.fits"), QStringLiteral("reference")},
                                                  {QStringLiteral("copy.fits"), QStringLiteral("duplicate")}}));
}

}  // namespace

// A second night with the camera turned a quarter, continued on the first night's saved stack:
// every frame is stacked onto it and the final stack holds both nights; what cannot be
// continued is refused before anything starts.
TEST_F(RunCommand, ContinuesTheStackOfAnotherNight) {
    write_settings(QStringLiteral("www_server_port = 8129\nsave_linear_fits = 1\n"));
    const auto wait_for_lines = [this](int count) {
        for (int waited = 0; waited < 60000 && program.peek(1 << 20).count('\n') < count; waited += 200)
            QTest::qWait(200);
        return program.peek(1 << 20).count('\n') >= count;
    };
    const auto night = [&](const char* staging, const QStringList& options, const QStringList& simulated) {
        ASSERT_TRUE(QDir().mkpath(folder(staging)));
        const QStringList frames = render_frames(folder(staging), 3, "640x480", simulated);
        ASSERT_EQ(frames.size(), 3);
        ASSERT_NO_FATAL_FAILURE(start_session(options));
        for (const QString& frame : frames) moved_into(frame, folder("scan"));
        ASSERT_TRUE(wait_for_lines(3)) << program.readAllStandardError().constData();
        EXPECT_EQ(stop(), 0) << errors.constData();
    };
    night("first", {}, {});
    for (const QString& frame : QDir(folder("scan")).entryList(QDir::Files))
        QFile::remove(folder("scan") + '/' + frame);
    for (const QString& old : QDir(folder("work")).entryList({QStringLiteral("stack_*")}, QDir::Files))
        QFile::remove(folder("work") + '/' + old);

    night(
        "second", {QStringLiteral("--continue"), folder("work")},
        {QStringLiteral("--camera-angle"), QStringLiteral("90"), QStringLiteral("--offset"), QStringLiteral("12,-7")});
    EXPECT_TRUE(errors.contains("Continuing the stack of")) << errors.constData();
    const QMap<QString, QString> by_frame = verdicts();
    EXPECT_EQ(by_frame.size(), 3);
    for (auto verdict = by_frame.begin(); verdict != by_frame.end(); ++verdict)
        EXPECT_EQ(verdict.value(), QStringLiteral("accepted")) << verdict.key().toStdString();
    const QStringList finals = QDir(folder("work")).entryList({QStringLiteral("stack_linear_final-*.fits")});
    ASSERT_EQ(finals.size(), 1);
    EXPECT_EQ(fits_integer(QDir(folder("work")).filePath(finals.first()), "NCOMBINE"), std::optional(6L));

    const struct {
        QStringList arguments;
        const char* said;
    } refusals[] = {
        {{QStringLiteral("--continue"), folder("nowhere")}, "does not exist"},
        {{QStringLiteral("--continue"), folder("scan")}, "no saved session"},
        {{QStringLiteral("--continue")}, "--continue needs the saved stack's path"},
        {{QStringLiteral("--resume"), QStringLiteral("--continue"), folder("work")}, "choose one"},
    };
    for (const auto& refusal : refusals) {
        program.start(QStringLiteral(NIGHTLOOM_CLI), QStringList{QStringLiteral("run")} + refusal.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_NE(program.exitCode(), 0) << refusal.said;
        EXPECT_TRUE(program.readAllStandardError().contains(refusal.said)) << refusal.said;
    }
}
