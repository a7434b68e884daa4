// nightloom-cli stack, run as a process on simulated frames: the JSON account of every frame,
// a frame that cannot be read, and the FITS it writes.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fitsio.h>
#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace {

// The stack command's account is one JSON object, so a single summary is enough. It stays empty if
// the output does not parse.
struct CliRun {
    int status = -1;
    QJsonObject summary;
    QString errors;
};

// Runs the program to its end with HOME in the temporary folder. Callers look at status first:
// after a crash it is -1, and a summary read without that check would only give zeros, false and
// empty texts.
CliRun run_cli(const QTemporaryDir& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());  // default settings, no user file touched
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NIGHTLOOM_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(120'000));
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The whole output must be one JSON document. Anything printed before or after the object
    // makes the parse fail and leaves the summary empty, so a stray message shows up as failed
    // checks.
    run.summary = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// COUNT 400x300 frames of one sky in FORMAT, named frame_0001 and on.
QDir simulated_frames(const QTemporaryDir& home, const char* format, int count = 3) {
    // Always the same folder, so a second call in one test would write among the first call's
    // frames. The fixed seed gives every run the same sky.
    const QString frames = home.filePath(QStringLiteral("frames"));
    const CliRun run =
        run_cli(home, {QStringLiteral("simulate"), frames, QStringLiteral("--count"), QString::number(count),
                       QStringLiteral("--format"), QLatin1String(format), QStringLiteral("--size"),
                       QStringLiteral("400x300"), QStringLiteral("--seed"), QStringLiteral("5")});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    return QDir(frames);
}

}  // namespace

// Four inputs go in, three frames and a text file, and the account must have an entry for each in
// the order given. Entry 0 is the reference, 1 the unreadable file, 2 and 3 the second and third
// frames; the indices below rest on this.
TEST(StackCommand, StacksInOrderAccountsForEveryFrameAndWritesTheLinearFits) {
    QTemporaryDir home;
    const QString frames = home.filePath(QStringLiteral("frames"));
    const CliRun simulated =
        run_cli(home, {QStringLiteral("simulate"), frames, QStringLiteral("--count"), QStringLiteral("3"),
                       QStringLiteral("--interval"), QStringLiteral("0"), QStringLiteral("--format"),
                       QStringLiteral("fits"), QStringLiteral("--size"), QStringLiteral("400x300"),
                       QStringLiteral("--drift"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("4")});
    ASSERT_EQ(simulated.status, 0) << simulated.errors.toStdString();
    // The name ends in .fits, so it is the content that must give the file away.
    const QString not_an_image = home.filePath(QStringLiteral("notes.fits"));
    QFile notes(not_an_image);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a FITS file\n");
    notes.close();

    // Capture programs number their frames anew in each folder: the third frame shares the
    // first one's name.
    const QString output = home.filePath(QStringLiteral("stack.fits"));
    const QDir dir(frames);
    ASSERT_TRUE(dir.mkdir(QStringLiteral("other")));
    const QString third = dir.filePath(QStringLiteral("other/frame_0001.fits"));
    // Moved and not copied, so just three frames exist. Were frames told apart by file name alone,
    // this one would be confused with the first.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("frame_0003.fits")), third));
    const CliRun run = run_cli(
        home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), QStringLiteral("--profile"), QStringLiteral("visual"), output,
               dir.filePath(QStringLiteral("frame_0001.fits")), not_an_image,
               dir.filePath(QStringLiteral("frame_0002.fits")), third});
    // An unreadable input is accounted for as discarded and does not turn the exit status into a
    // failure.
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.summary[QStringLiteral("ok")].toBool());
    EXPECT_EQ(run.summary[QStringLiteral("stacked")].toInt(), 3);
    EXPECT_EQ(run.summary[QStringLiteral("discarded")].toInt(), 1);
    const QJsonArray accounts = run.summary[QStringLiteral("frames")].toArray();
    // Fatal, since the entries are indexed from here on.
    ASSERT_EQ(accounts.size(), 4);
    EXPECT_TRUE(accounts[0].toObject()[QStringLiteral("reference")].toBool());
    EXPECT_FALSE(accounts[1].toObject()[QStringLiteral("stacked")].toBool());
    EXPECT_FALSE(accounts[1].toObject()[QStringLiteral("error")].toString().isEmpty());
    for (const int i : {2, 3}) {
        const QJsonObject account = accounts[i].toObject();
        EXPECT_TRUE(account[QStringLiteral("stacked")].toBool());
        EXPECT_GE(account[QStringLiteral("matches")].toInt(), 25);
        // The simulator drifts the field by 3 px a frame.
        const QJsonArray translation = account[QStringLiteral("translation")].toArray();
        // Entry 1 is the text file, so entry i is frame i of the sky and lies i - 1 steps from the
        // reference: 3 px for entry 2 and 6 px for entry 3. The third frame mistaken for its
        // namesake would give 0. Only the length is compared, so the direction and sign of the
        // drift are left open.
        EXPECT_NEAR(std::hypot(translation[0].toDouble(), translation[1].toDouble()), 3.0 * (i - 1), 1.0);
    }
    // Each stacked frame's figures: its stars as the simulator drew them (FWHM 3 px), its sky,
    // and a shift that agrees with its alignment.
    for (const int i : {0, 2, 3}) {
        // Adds the entry's index to each failure message below, which would otherwise look the
        // same for all three frames.
        SCOPED_TRACE(i);
        const QJsonObject quality = accounts[i].toObject()[QStringLiteral("quality")].toObject();
        // The reference has a verdict of its own, as it is not measured against another frame.
        EXPECT_EQ(quality[QStringLiteral("verdict")].toString(),
                  i == 0 ? QStringLiteral("reference") : QStringLiteral("accepted"));
        EXPECT_NEAR(quality[QStringLiteral("fwhm")].toDouble(), 3.0, 0.15);
        EXPECT_GE(quality[QStringLiteral("stars")].toInt(), 10);
        // One background value for each channel, and these frames have a single one.
        EXPECT_EQ(quality[QStringLiteral("background")].toArray().size(), 1);
        // The reference is aligned to nothing, so its matches and shift are not compared.
        if (i == 0) continue;
        // The same count is reported in two places, in the account and in its quality part, and
        // the two must not drift apart.
        EXPECT_EQ(quality[QStringLiteral("matches")].toInt(),
                  accounts[i].toObject()[QStringLiteral("matches")].toInt());
        const QJsonArray shift = quality[QStringLiteral("shift")].toArray();
        EXPECT_NEAR(std::hypot(shift[0].toDouble(), shift[1].toDouble()), 3.0 * (i - 1), 1.0);
    }
    // The key must be absent, not present with zeros: a file that was never read has no figures.
    EXPECT_FALSE(accounts[1].toObject().contains(QStringLiteral("quality")));

    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(output).constData(), READONLY, &status);
    ASSERT_EQ(status, 0);
    int bitpix = 0, naxis = 0;
    long axes[3] = {};
    // The 3 is the room in axes. With only two dimensions in the file the third element keeps its
    // zero.
    fits_get_img_param(file, 3, &bitpix, &naxis, axes, &status);
    // fits_read_key writes through an untyped pointer, so the variable has to be the long that
    // TLONG announces.
    long frames_stacked = 0;
    double exposure = 0;
    fits_read_key(file, TLONG, "NCOMBINE", &frames_stacked, nullptr, &status);
    fits_read_key(file, TDOUBLE, "EXPTIME", &exposure, nullptr, &status);
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bitpix, FLOAT_IMG);
    // Two axes mean a stack without colour planes. The RGGB frames of the mode test give a third
    // axis.
    EXPECT_EQ(naxis, 2);
    EXPECT_EQ(axes[0], 400);
    EXPECT_EQ(axes[1], 300);
    EXPECT_EQ(frames_stacked, 3);
    EXPECT_DOUBLE_EQ(run.summary[QStringLiteral("total_exposure")].toDouble(), 30.0);  // 10 s frames
    EXPECT_DOUBLE_EQ(exposure, 30.0);
}

// Four calls that must end with status 2: an output that is also an input, no inputs, an unknown
// profile and an unknown mode. No image is ever created here, as none is needed for a refusal.
TEST(StackCommand, RefusesToOverwriteAFrameAndNeedsFrames) {
    QTemporaryDir home;
    const QString frame = home.filePath(QStringLiteral("frame.fits"));
    // The first path is the output and the rest are inputs, so the same path twice asks the
    // program to write over its own frame.
    EXPECT_EQ(run_cli(home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), frame, frame}).status, 2);
    // A lone path is taken as the output, which leaves nothing to stack.
    EXPECT_EQ(run_cli(home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), home.filePath(QStringLiteral("out.fits"))}).status, 2);
    EXPECT_EQ(run_cli(home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), QStringLiteral("--profile"), QStringLiteral("fast"),
                             home.filePath(QStringLiteral("out.fits")), frame})
                  .status,
              2);
    EXPECT_EQ(run_cli(home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("median"),
                             home.filePath(QStringLiteral("out.fits")), frame})
                  .status,
              2);
    // Three of the refused calls named this output, and none may have left even an empty file
    // there.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("out.fits"))));
}

TEST(StackCommand, ModeChoosesMeanClippingOrSumWhateverTheProfile) {
    QTemporaryDir home;
    // Bayer frames, so that the stack comes out in colour and has the green plane read below.
    const QDir dir = simulated_frames(home, "fits-rggb");
    const QStringList inputs{dir.filePath(QStringLiteral("frame_0001.fits")),
                             dir.filePath(QStringLiteral("frame_0002.fits")),
                             dir.filePath(QStringLiteral("frame_0003.fits"))};
    // The first two rows pin the default of each profile, visual giving mean and photo giving
    // clip. The others set a mode that must win over that default. reported is the mode named in
    // the account, clipped whether the frames must carry a rejected figure.
    const struct {
        const char* profile;
        const char* mode;  // nullptr: the profile's own
        const char* reported;
        bool clipped;
    } cases[] = {{"visual", nullptr, "mean", false},
                 {"photo", nullptr, "clip", true},
                 {"photo", "mean", "mean", false},
                 {"visual", "clip", "clip", true},
                 {"photo", "sum", "sum", false}};
    // Keyed by the reported mode, so a later case replaces an earlier one. The mean that remains
    // is that of photo with mean, which the sum, also made with photo, is divided by.
    std::map<QString, double> sky_level;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + (c.mode ? c.mode : "default"));
        QStringList arguments{QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), QStringLiteral("--profile"), QLatin1String(c.profile)};
        if (c.mode) arguments << QStringLiteral("--mode") << QLatin1String(c.mode);
        // All five runs write to this one path, so a stack left by an earlier run must not stop
        // the next. The pixel has to be read before the loop goes on.
        const QString output = home.filePath(QStringLiteral("stack.fits"));
        const CliRun run = run_cli(home, arguments + QStringList{output} + inputs);
        ASSERT_EQ(run.status, 0) << run.errors.toStdString();
        EXPECT_EQ(run.summary[QStringLiteral("mode")].toString(), QLatin1String(c.reported));
        const QJsonArray accounts = run.summary[QStringLiteral("frames")].toArray();
        // The key itself tells whether clipping ran, so mean and sum must leave it out, not report
        // a zero. The reference, entry 0, is not looked at.
        for (const int i : {1, 2}) EXPECT_EQ(accounts[i].toObject().contains(QStringLiteral("rejected")), c.clipped);
        if (c.clipped) EXPECT_LT(accounts[2].toObject()[QStringLiteral("rejected")].toDouble(), 0.01);
        fitsfile* file = nullptr;
        int status = 0;
        fits_open_diskfile(&file, QFile::encodeName(output).constData(), READONLY, &status);
        float centre = 0;
        // FITS pixels count from 1 in the order column, row, plane.
        long first[3] = {200, 150, 2};  // the green plane's centre
        fits_read_pix(file, TFLOAT, first, 1, nullptr, &centre, nullptr, &status);
        fits_close_file(file, &status);
        ASSERT_EQ(status, 0);
        // Reached only when the file opened and the pixel was read. The assertion above ends the
        // test otherwise, so no zero gets into the ratio.
        sky_level[QLatin1String(c.reported)] = centre;
    }
    // The sum holds the three frames' light, the means one frame's.
    EXPECT_NEAR(sky_level[QStringLiteral("sum")] / sky_level[QStringLiteral("mean")], 3.0, 0.3);
}

TEST(StackCommand, FramesThatDoNotKnowTheirExposureGiveNoTotal) {
    QTemporaryDir home;
    // PNG frames stand in for those without an exposure time, where the FITS frames above give 10
    // s each.
    const QDir dir = simulated_frames(home, "png", 2);
    const CliRun run =
        run_cli(home, {QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), home.filePath(QStringLiteral("stack.fits")),
                       dir.filePath(QStringLiteral("frame_0001.png")), dir.filePath(QStringLiteral("frame_0002.png"))});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(run.summary[QStringLiteral("stacked")].toInt(), 2);
    EXPECT_FALSE(run.summary.contains(QStringLiteral("total_exposure"))) << "unknown, not zero";
}

// Frames through a filter wheel: every filter's stack is written beside OUT.fits with its filter
// in the name, and the account lists the filters with their frames.
TEST(StackCommand, FramesThroughFiltersWriteEveryFiltersStack) {
    QTemporaryDir home;
    QStringList inputs;
    // The counts are text because they go straight onto the command line. Each filter has a folder
    // of its own, since both sets start at frame_0001.
    for (const auto& [filter, count] : {std::pair{"L", "3"}, std::pair{"Ha", "2"}}) {
        const QString frames = home.filePath(QLatin1String(filter));
        const CliRun simulated =
            run_cli(home, {QStringLiteral("simulate"), frames, QStringLiteral("--count"), QLatin1String(count),
                           QStringLiteral("--size"), QStringLiteral("400x300"), QStringLiteral("--seed"),
                           QStringLiteral("5"), QStringLiteral("--filter"), QLatin1String(filter)});
        ASSERT_EQ(simulated.status, 0) << simulated.errors.toStdString();
    }
    // The two filters alternate and their file names repeat, so frames can be sorted neither by
    // runs of inputs nor by base name. The count of 3 against 2 tells the stacks apart.
    for (const char* frame :
         {"L/frame_0001.fits", "Ha/frame_0001.fits", "L/frame_0002.fits", "Ha/frame_0002.fits", "L/frame_0003.fits"})
        inputs << home.filePath(QLatin1String(frame));

    const QString output = home.filePath(QStringLiteral("m42.fits"));
    const CliRun run = run_cli(
        home,
        QStringList{QStringLiteral("stack"), QStringLiteral("--solve-time"), QStringLiteral("0"), output} + inputs);
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.summary[QStringLiteral("ok")].toBool());
    // The top of the account adds up all filters: 3 + 2 frames, and 5 * 10 s = 50 s of exposure.
    EXPECT_EQ(run.summary[QStringLiteral("stacked")].toInt(), 5);
    EXPECT_DOUBLE_EQ(run.summary[QStringLiteral("total_exposure")].toDouble(), 50.0);
    EXPECT_FALSE(QFile::exists(output)) << "each filter's stack stands in its place";
    const QJsonArray filters = run.summary[QStringLiteral("filters")].toArray();
    ASSERT_EQ(filters.size(), 2);
    // The output's base name, an underscore and the filter make the file name: m42.fits becomes
    // m42_L.fits. The rows are compared by index, so L, the filter of the first input, must be
    // listed first.
    const struct {
        const char* filter;
        int frames;
        const char* file;
    } expected[] = {{"L", 3, "m42_L.fits"}, {"Ha", 2, "m42_Ha.fits"}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject account = filters[i].toObject();
        SCOPED_TRACE(expected[i].filter);
        EXPECT_EQ(account[QStringLiteral("filter")].toString(), QLatin1String(expected[i].filter));
        EXPECT_EQ(account[QStringLiteral("stacked")].toInt(), expected[i].frames);
        // 30 s for L and 20 s for Ha: each filter counts only its own frames.
        EXPECT_DOUBLE_EQ(account[QStringLiteral("total_exposure")].toDouble(), 10.0 * expected[i].frames);
        const QString path = home.filePath(QLatin1String(expected[i].file));
        EXPECT_EQ(account[QStringLiteral("output")].toString(), path);
        fitsfile* file = nullptr;
        int status = 0;
        fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
        long combined = 0;
        char filter[FLEN_VALUE] = {};
        fits_read_key(file, TLONG, "NCOMBINE", &combined, nullptr, &status);
        // fits_read_key strips the quotes of a FITS string, so the bare filter name is expected.
        fits_read_key(file, TSTRING, "FILTER", filter, nullptr, &status);
        fits_close_file(file, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(combined, expected[i].frames);
        EXPECT_STREQ(filter, expected[i].filter);
    }
}
