// nightloom-cli solve and stack on frames of a known pointing: the simulator draws the real
// stars of the installed index files, and the solve must find the pointing again through star
// detection, orientation and all.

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

namespace {

// The fixture's skip check looks in this folder, but nothing here passes it to the program. The
// solve has to find its index files by itself.
const char* const INDEX_FOLDER = "/usr/share/astrometry";

// status stays -1 unless the process exits normally, so a crash cannot look like exit code 0.
struct CliRun {
    int status = -1;
    std::vector<QJsonObject> lines;
    QString errors;
};

// Points HOME at the test's temporary folder, so the run does not depend on the settings of
// whoever starts the tests. Standard output is split into one JSON object a line; standard error
// is kept whole, to be printed when an assertion fails.
CliRun run_cli(const QTemporaryDir& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // An inherited XDG_DATA_HOME takes precedence over HOME when data folders are looked up, and
    // would lead the program out of the temporary folder.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NIGHTLOOM_CLI), arguments);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a CliRun.
    EXPECT_TRUE(process.waitForFinished(120'000));
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Blank lines are dropped, the one after the last newline among them. A line that is not JSON
    // becomes an empty object but still counts, so the checks on lines.size() notice it.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) run.lines.push_back(QJsonDocument::fromJson(line).object());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// All four are in degrees. fov is the width of the frame, not its height or diagonal: the tests
// derive the pixel scale from it as fov * 3600 / 1600.
struct Pointing {
    double ra, dec, fov, position_angle;
};

// One frame of that pointing, 1600x1100, in folder/name.
QString catalog_frame(const QTemporaryDir& home, const QString& name, const Pointing& p, int count = 1) {
    // The name has to be new for each call within one test, because the frames of every call start
    // again at frame_0001.
    const QString folder = home.filePath(name);
    // QString::number keeps six significant digits by default. That just holds the finest values
    // used here, 83.8187 and -5.38967; a seventh digit would be lost before the simulator saw it.
    const CliRun run = run_cli(
        home, {QStringLiteral("simulate"), folder, QStringLiteral("--count"), QString::number(count),
               QStringLiteral("--format"), QStringLiteral("fits"), QStringLiteral("--size"), QStringLiteral("1600x1100"),
               QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--drift"), QStringLiteral("0.5"),
               QStringLiteral("--rotation"), QStringLiteral("0"), QStringLiteral("--catalog"), QString::number(p.ra),
               QString::number(p.dec), QStringLiteral("--fov"), QString::number(p.fov),
               QStringLiteral("--position-angle"), QString::number(p.position_angle)});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    return QDir(folder).filePath(QStringLiteral("frame_0001.fits"));
}

// Great-circle distance by the spherical law of cosines, from degrees to arcseconds. Near zero the
// arc cosine resolves only some thousandths of an arcsecond, which is ample for the 3 arcsecond
// limit it is used with.
double separation_arcsec(double ra1, double dec1, double ra2, double dec2) {
    const double r = M_PI / 180;
    const double cosine = std::sin(dec1 * r) * std::sin(dec2 * r) +
                          std::cos(dec1 * r) * std::cos(dec2 * r) * std::cos((ra1 - ra2) * r);
    // For two nearly equal positions rounding can lift the cosine just above 1, where acos gives
    // NaN, and a NaN would fail the comparison of a perfect solve.
    return std::acos(std::min(1.0, cosine)) / r * 3600;
}

class SolveCommand : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so a machine without index files
    // reports these tests as skipped and not as failed.
    void SetUp() override {
        if (QDir(QLatin1String(INDEX_FOLDER)).entryList({QStringLiteral("index-*.fits")}).isEmpty())
            GTEST_SKIP() << "no index files in " << INDEX_FOLDER;
    }
    // Each test gets a fixture of its own, hence an empty home that is deleted with its frames
    // when the test ends.
    QTemporaryDir home;
};

TEST_F(SolveCommand, FindsTheSimulatedPointingsAgain) {
    struct Case {
        Pointing pointing;
        bool scale_hint, position_hint;
    };
    // The cases vary the hints as well as the sky: both, scale only, position only, and both again
    // close to the pole, where a degree of right ascension is a very short arc.
    const Case cases[] = {
        {{83.82, -5.39, 0.8, 30}, true, true},     // M 42
        {{10.68, 41.27, 1.5, 212.5}, true, false},  // M 31
        {{314.7, 44.3, 3, 101}, false, true},       // North America Nebula
        {{150.0, 85.0, 5, 333}, true, true},        // near the pole
    };
    int index = 0;
    for (const Case& c : cases) {
        const Pointing& p = c.pointing;
        const QString frame = catalog_frame(home, QStringLiteral("field%1").arg(index++), p);
        // Arcseconds per pixel: a field of 0.8 degrees gives 0.8 * 3600 / 1600 = 1.8, and so hints
        // from 1.62 to 1.98.
        const double scale = p.fov * 3600 / 1600;
        QStringList arguments{QStringLiteral("solve")};
        if (c.scale_hint)
            arguments << QStringLiteral("--scale-low") << QString::number(scale * 0.9) << QStringLiteral("--scale-high")
                      << QString::number(scale * 1.1);
        // The position hint is wrong on purpose, by at most about 0.64 degrees on the sky, yet the
        // true centre stays well inside the radius of 3.
        if (c.position_hint)
            arguments << QStringLiteral("--ra") << QString::number(p.ra - 0.5) << QStringLiteral("--dec")
                      << QString::number(p.dec + 0.4) << QStringLiteral("--radius") << QStringLiteral("3");
        const CliRun run = run_cli(home, arguments << frame);
        ASSERT_EQ(run.status, 0) << p.fov << ": " << run.errors.toStdString();
        ASSERT_EQ(run.lines.size(), 1u);
        const QJsonObject& line = run.lines.front();
        EXPECT_EQ(line[QStringLiteral("file")].toString(), frame);
        EXPECT_TRUE(line[QStringLiteral("solved")].toBool());
        EXPECT_LT(separation_arcsec(line[QStringLiteral("ra_deg")].toDouble(), line[QStringLiteral("dec_deg")].toDouble(),
                                    p.ra, p.dec),
                  3.0)
            << p.fov;
        EXPECT_NEAR(line[QStringLiteral("scale_arcsec")].toDouble() / scale, 1.0, 0.001) << p.fov;
        // remainder brings the difference into -180 to 180, so an angle reported as -147.5 agrees
        // with the 212.5 that was asked for.
        EXPECT_LT(std::abs(std::remainder(line[QStringLiteral("rotation_deg")].toDouble() - p.position_angle, 360.0)),
                  0.05)
            << p.fov;
        EXPECT_FALSE(line[QStringLiteral("mirrored")].toBool());
        EXPECT_NEAR(line[QStringLiteral("width_deg")].toDouble(), p.fov, p.fov * 0.001);
    }
}

TEST_F(SolveCommand, ListsTheObjectsWhereThePictureShowsThem) {
    // M 42 at the centre of a frame whose up points east: north is to the right, so M 43,
    // 0.12 degrees north and 0.06 degrees east of it, shows right of the centre and above it.
    const QString frame = catalog_frame(home, QStringLiteral("orion"), {83.8187, -5.38967, 1.0, 90});
    // No hints at all here: scale and position must come from the stars alone.
    const CliRun run = run_cli(home, {QStringLiteral("solve"), frame});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const QJsonArray objects = run.lines.front()[QStringLiteral("objects")].toArray();
    const double scale = 3600.0 / 1600;
    // The loop checks only objects whose names match. Without these flags a list that lacks one of
    // them would pass.
    bool orion = false, mairan = false;
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        const double x = object[QStringLiteral("x")].toDouble(), y = object[QStringLiteral("y")].toDouble();
        if (object[QStringLiteral("name")].toString() == QLatin1String("M 42 Orion Nebula")) {
            orion = true;
            // Pixel centres count from 0, so the middle of 1600 columns is (1600 - 1) / 2 = 799.5,
            // and that of 1100 rows is 549.5.
            EXPECT_NEAR(x, 799.5, 1.0);
            EXPECT_NEAR(y, 549.5, 1.0);
            // A radius of 45 arcminutes is 2700 arcseconds, at 2.25 arcseconds a pixel 1200
            // pixels.
            EXPECT_NEAR(object[QStringLiteral("radius_px")].toDouble(), 45 * 60 / scale, 1.0);
        }
        if (object[QStringLiteral("name")].toString() == QLatin1String("M 43 Mairan's Nebula")) {
            mairan = true;
            // 0.1222 degrees north is 439.9 arcseconds or 195.5 pixels, which puts x near 995.0.
            EXPECT_NEAR(x, 799.5 + (-5.26747 + 5.38967) * 3600 / scale, 1.0);
            // The cosine of the declination turns the difference in right ascension into an arc:
            // 0.0621 * 0.9957 degrees is 98.9 pixels. y grows downwards, so east, which is up
            // here, is subtracted, giving about 450.6.
            EXPECT_NEAR(y, 549.5 - (83.8808 - 83.8187) * std::cos(5.33 * M_PI / 180) * 3600 / scale, 1.0);
        }
    }
    EXPECT_TRUE(orion);
    EXPECT_TRUE(mairan);
}

TEST_F(SolveCommand, OneLinePerFileAndFailureWhenAnyDoesNotSolve) {
    const QString sky = catalog_frame(home, QStringLiteral("sky"), {83.82, -5.39, 1.5, 0});
    const QString nowhere = home.filePath(QStringLiteral("nowhere/frame_0001.fits"));
    // Without --catalog the simulator is given no pointing, and the test counts on its star field
    // matching no real one.
    ASSERT_EQ(run_cli(home, {QStringLiteral("simulate"), home.filePath(QStringLiteral("nowhere")), QStringLiteral("--count"),
                             QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("fits"),
                             QStringLiteral("--size"), QStringLiteral("800x600"), QStringLiteral("--seed"),
                             QStringLiteral("3")})
                  .status,
              0);
    const QString missing = home.filePath(QStringLiteral("missing.fits"));

    const double scale = 1.5 * 3600 / 1600;
    // The three inputs are one that solves, one that does not and one that does not exist. Their
    // order matters, as the output lines are checked by position.
    const CliRun run = run_cli(home, {QStringLiteral("solve"), QStringLiteral("--time-limit"), QStringLiteral("1"),
                                      QStringLiteral("--scale-low"), QString::number(scale * 0.95),
                                      QStringLiteral("--scale-high"), QString::number(scale * 1.05), sky, nowhere,
                                      missing});

    // One failure is enough for status 1, but it must not stop the run: the files after it still
    // get their line.
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_TRUE(run.lines[0][QStringLiteral("solved")].toBool());
    EXPECT_FALSE(run.lines[1][QStringLiteral("solved")].toBool());
    EXPECT_TRUE(run.lines[1][QStringLiteral("message")].toString().startsWith(QLatin1String("Not solved in")));
    EXPECT_LT(run.lines[1][QStringLiteral("time_s")].toDouble(), 1.5);
    EXPECT_FALSE(run.lines[2][QStringLiteral("solved")].toBool());
    EXPECT_FALSE(run.lines[2][QStringLiteral("message")].toString().isEmpty());
}

TEST_F(SolveCommand, StackWritesTheSkyCoordinatesOfASolvedStack) {
    const QString first = catalog_frame(home, QStringLiteral("session"), {201.37, -43.02, 2.0, 45}, 3);
    // The stack command takes the frames one by one, so the folder is cut from the first frame's
    // path to name all three.
    const QString folder = QFileInfo(first).absolutePath();
    const QString output = home.filePath(QStringLiteral("stack.fits"));
    const CliRun run = run_cli(home, {QStringLiteral("stack"), output, folder + QStringLiteral("/frame_0001.fits"),
                                      folder + QStringLiteral("/frame_0002.fits"),
                                      folder + QStringLiteral("/frame_0003.fits")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    // The stack's account has to fit on the first output line, because run_cli parses each line
    // separately.
    const QJsonObject field = run.lines.front()[QStringLiteral("field")].toObject();
    ASSERT_TRUE(field[QStringLiteral("solved")].toBool()) << field[QStringLiteral("message")].toString().toStdString();

    // CFITSIO calls do nothing once status is non-zero, so one check after closing covers opening
    // and reading too.
    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(output).constData(), READONLY, &status);
    char type[FLEN_VALUE] = {};
    double ra = 0;
    fits_read_keyword(file, "CTYPE1", type, nullptr, &status);
    fits_read_key(file, TDOUBLE, "CRVAL1", &ra, nullptr, &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
    // fits_read_keyword hands over the value as it stands in the header, so the quotes of the FITS
    // string are part of the expected text.
    EXPECT_STREQ(type, "'RA---TAN-SIP'");
    EXPECT_NEAR(ra, field[QStringLiteral("ra_deg")].toDouble(), 0.05);
}

}  // namespace
