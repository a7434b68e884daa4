// nightloom-cli simulate, run as a process: file names, headers, determinism, star motion, a sky
// from a picture or drawn with a town's glow, hot pixels and argument checking.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fitsio.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// One finished run of the program. Status is the exit code, or -1 when the process crashed, so a
// crash can't pass for one of the small exit codes the tests expect.
struct CliRun {
    int status = -1;
    QStringList lines;  // standard output
    QString errors;
};

// Runs the program with "simulate" put in front of the arguments and gathers what it printed. It
// blocks until the process ends, for at most a minute, and reads the two output streams separately
// so that tests can compare standard output line by line while errors go into the failure
// messages.
CliRun simulate(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(NIGHTLOOM_CLI), QStringList{QStringLiteral("simulate")} + arguments);
    EXPECT_TRUE(process.waitForFinished(60'000));
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Each printed line ends in a newline, which leaves an empty last piece after splitting.
    // Skipping empty parts makes three printed paths give exactly three entries.
    run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// What the tests need of one FITS file: how the samples are stored, two optional header keywords
// and the samples themselves. The optionals stay empty when the keyword is absent, which is how a
// test tells a frame without a Bayer pattern from one with it.
struct FitsFrame {
    int bitpix = 0;
    int equivalent_type = 0;
    double bzero = 0;
    std::optional<double> exposure_time;
    std::optional<QString> bayer_pattern;
    cv::Mat samples;  // CV_16U
};

// Reads header and samples in one pass. CFITSIO calls do nothing once their status is non-zero, so
// the first failure is carried through to the single check at the end. BZERO is read with that
// shared status and is therefore required, unlike the exposure time and the pattern.
FitsFrame read_fits(const QString& path) {
    FitsFrame frame;
    fitsfile* file = nullptr;
    int status = 0;
    // The diskfile variant takes the path literally. The ordinary open call would read brackets
    // and similar characters in it as CFITSIO's extended file name syntax.
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    int naxis = 0;
    long axes[2] = {};
    fits_get_img_param(file, 2, &frame.bitpix, &naxis, axes, &status);
    fits_get_img_equivtype(file, &frame.equivalent_type, &status);
    fits_read_key(file, TDOUBLE, "BZERO", &frame.bzero, nullptr, &status);
    double exposure = 0;
    // The optional keywords get a status of their own, reset before each read. A missing keyword
    // is an error to CFITSIO and in the shared status would stop the reading of the samples.
    int key_status = 0;
    if (fits_read_key(file, TDOUBLE, "EXPTIME", &exposure, nullptr, &key_status) == 0) frame.exposure_time = exposure;
    char pattern[FLEN_VALUE] = {};
    key_status = 0;
    if (fits_read_key(file, TSTRING, "BAYERPAT", pattern, nullptr, &key_status) == 0)
        frame.bayer_pattern = QString::fromLatin1(pattern);
    // FITS lists the width first, whereas OpenCV takes rows first, hence the swapped axes. A newly
    // created matrix is continuous, so the whole image can be read into it in one call.
    frame.samples.create(static_cast<int>(axes[1]), static_cast<int>(axes[0]), CV_16U);
    // Asking for unsigned shorts makes CFITSIO apply BZERO: a stored -32768 arrives as 0 and a
    // stored 32767 as 65535.
    fits_read_img(file, TUSHORT, 1, static_cast<LONGLONG>(frame.samples.total()), nullptr,
                  frame.samples.ptr<std::uint16_t>(), nullptr, &status);
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0) << "reading " << path.toStdString();
    return frame;
}

// Whole file as bytes, for comparing two outputs exactly. A file that can't be opened fails the
// test here, so two unreadable files don't pass as equal.
QByteArray contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The folder is two levels deep and neither level exists, so the program has to create the parents
// as well.
TEST(Simulate, WritesNumberedFramesIntoANewFolderWithoutLeavingTemporaryFiles) {
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("night/scan"));
    const CliRun run = simulate({folder, QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--size"),
                                 QStringLiteral("64x48"), QStringLiteral("--seed"), QStringLiteral("1")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const QDir dir(folder);
    const QStringList names{QStringLiteral("frame_0001.fits"), QStringLiteral("frame_0002.fits"),
                            QStringLiteral("frame_0003.fits")};
    // Hidden entries are listed too, so that a leftover temporary file shows up even if its name
    // starts with a dot. Sorting by name puts the entries in the order of the expected list.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), names);
    QStringList paths;
    for (const QString& name : names) paths << dir.absoluteFilePath(name);
    // Standard output must be the absolute paths of the frames in the order of their numbers and
    // nothing else. Other tests here open the frames through these lines.
    EXPECT_EQ(run.lines, paths);
}

TEST(Simulate, WaitsTheIntervalBetweenFrames) {
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    const CliRun run =
        simulate({folder.path(), QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--interval"),
                  QStringLiteral("0.25"), QStringLiteral("--size"), QStringLiteral("32x32")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    // Three frames have two gaps between them, 2 x 0.25 s = 500 ms. The clock also covers starting
    // the process and drawing, so only a lower bound can be checked.
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_EQ(run.lines.size(), 3);
}

TEST(Simulate, FitsFramesAreUnsigned16BitWithExposureTimeAndBayerPattern) {
    QTemporaryDir folder;
    for (const char* format : {"fits", "fits-rggb"}) {
        const QString subfolder = folder.filePath(QLatin1String(format));
        const CliRun run =
            simulate({subfolder, QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--format"),
                      QLatin1String(format), QStringLiteral("--size"), QStringLiteral("96x64"),
                      QStringLiteral("--stars"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("2")});
        ASSERT_EQ(run.status, 0) << run.errors.toStdString();
        const FitsFrame frame = read_fits(QDir(subfolder).filePath(QStringLiteral("frame_0001.fits")));
        EXPECT_EQ(frame.bitpix, 16);
        // FITS has no unsigned 16-bit type of its own. Samples are stored signed (bitpix 16) with
        // an offset of 32768, and CFITSIO reports that pair as USHORT_IMG.
        EXPECT_EQ(frame.bzero, 32768.0);
        EXPECT_EQ(frame.equivalent_type, USHORT_IMG);
        EXPECT_EQ(frame.samples.size(), cv::Size(96, 64));
        ASSERT_TRUE(frame.exposure_time);
        EXPECT_GT(*frame.exposure_time, 0.0);
        // Wrapped in QLatin1String so that the characters are compared; two plain char pointers
        // would compare by address.
        if (QLatin1String(format) == QLatin1String("fits")) {
            EXPECT_FALSE(frame.bayer_pattern);
            continue;
        }
        EXPECT_EQ(frame.bayer_pattern, QStringLiteral("RGGB"));
        // The sky is not grey: red photosites collect more than blue ones (no stars to tip it).
        double red_sum = 0, blue_sum = 0;
        // Steps through the 2 x 2 cells of the mosaic. In RGGB order red is the upper left
        // photosite of a cell and blue the lower right one, one row and one column further on.
        for (int row = 0; row < 64; row += 2)
            for (int column = 0; column < 96; column += 2) {
                red_sum += frame.samples.at<std::uint16_t>(row, column);
                blue_sum += frame.samples.at<std::uint16_t>(row + 1, column + 1);
            }
        EXPECT_GT(red_sum, 1.05 * blue_sum);
    }
}

// Haze takes a share of the starlight and leaves the sky's glow: with none let through, the sky
// of a field without stars remains.
TEST(Simulate, TransparencyDimsTheStarsAndLeavesTheSky) {
    QTemporaryDir folder;
    // Renders one frame with the given transparency and star count, with the same seed and no
    // noise, so that two frames differ only by what these two settings change. The samples become
    // doubles because the differences taken below may be negative, which unsigned samples would
    // clip to 0.
    const auto frame_at = [&](const char* transparency, const char* stars = "300") {
        const QString subfolder = folder.filePath(QLatin1String(transparency) + QLatin1String(stars));
        const CliRun run = simulate({subfolder, QStringLiteral("--count"), QStringLiteral("1"),
                                     QStringLiteral("--format"), QStringLiteral("fits"), QStringLiteral("--size"),
                                     QStringLiteral("200x150"), QStringLiteral("--seed"), QStringLiteral("4"),
                                     QStringLiteral("--noise-free"), QStringLiteral("--stars"), QLatin1String(stars),
                                     QStringLiteral("--transparency"), QLatin1String(transparency)});
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        cv::Mat samples;
        read_fits(QDir(subfolder).filePath(QStringLiteral("frame_0001.fits"))).samples.convertTo(samples, CV_64F);
        return samples;
    };
    const cv::Mat sky = frame_at("0");
    // The infinity norm is the largest difference of any one pixel, so 0 demands that the two
    // skies agree sample for sample.
    EXPECT_EQ(cv::norm(sky, frame_at("1", "0"), cv::NORM_INF), 0.0);
    const cv::Mat clear = frame_at("1") - sky;
    const cv::Mat hazy = frame_at("0.4") - sky;
    // Saturated star cores tell nothing of the light.
    const cv::Mat unsaturated = frame_at("1") < 65000;
    // Sums the starlight over the pixels that are unsaturated in the clear frame. Both sums must
    // use this one mask: cores clipped in the clear frame may be unclipped in the hazy one, and
    // counting them in only one sum would shift the ratio.
    const auto light = [&unsaturated](const cv::Mat& above_sky) {
        cv::Mat kept = cv::Mat::zeros(above_sky.size(), CV_64F);
        above_sky.copyTo(kept, unsaturated);
        return cv::sum(kept)[0];
    };
    // Guards the next check, which would hold trivially if there were no starlight at all, since 0
    // is 0.4 times 0.
    EXPECT_GT(light(clear), 1e5);
    // The tolerance is one percent of the clear light: for a clear sum of 100000 the hazy one must
    // lie between 39000 and 41000.
    EXPECT_NEAR(light(hazy), 0.4 * light(clear), 0.01 * light(clear));
}

// One output format and what its second frame is called. The tests look at frame 2 rather than
// frame 1 so that whatever changes from frame to frame is covered by the comparison too.
struct FormatCase {
    const char* format;
    const char* file_name;
    int decoded_type;  // as OpenCV decodes it unchanged; -1 for FITS
};

class SimulateFormat : public testing::TestWithParam<FormatCase> {};

// Two runs with seed 42 in separate folders must give byte-identical files, headers included, so
// anything that varies between runs, such as the time of writing, would break this test. Seed 43
// must give a different file, which shows that the seed is really used.
TEST_P(SimulateFormat, SameSeedGivesTheSameFramesAndAnotherSeedOthers) {
    const FormatCase& format = GetParam();
    QTemporaryDir folder;
    const auto run_with_seed = [&](const QString& seed, const QString& name) {
        const QString subfolder = folder.filePath(name);
        const CliRun run =
            simulate({subfolder, QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--format"),
                      QLatin1String(format.format), QStringLiteral("--size"), QStringLiteral("80x60"),
                      QStringLiteral("--stars"), QStringLiteral("30"), QStringLiteral("--seed"), seed});
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        return QDir(subfolder).filePath(QLatin1String(format.file_name));
    };
    const QString first = run_with_seed(QStringLiteral("42"), QStringLiteral("a"));
    const QString again = run_with_seed(QStringLiteral("42"), QStringLiteral("b"));
    const QString other = run_with_seed(QStringLiteral("43"), QStringLiteral("c"));
    EXPECT_EQ(contents(first), contents(again));
    EXPECT_NE(contents(first), contents(other));
    // Only the formats with a decoded type go through OpenCV, read unchanged so that a 16-bit file
    // isn't reduced to 8 bits. The FITS cases end with the byte comparison.
    if (format.decoded_type >= 0) {
        const cv::Mat decoded = cv::imread(QFile::encodeName(first).toStdString(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(decoded.type(), format.decoded_type);
        EXPECT_EQ(decoded.size(), cv::Size(80, 60));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SimulateFormat,
                         testing::Values(FormatCase{"fits", "frame_0002.fits", -1},
                                         FormatCase{"fits-rggb", "frame_0002.fits", -1},
                                         FormatCase{"png", "frame_0002.png", CV_16UC3},
                                         FormatCase{"tiff", "frame_0002.tiff", CV_16UC3},
                                         FormatCase{"jpg", "frame_0002.jpg", CV_8UC3}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterised tests, so the hyphen has to go.
                             return std::string(info.param.format) == "fits-rggb" ? std::string("fits_rggb")
                                                                                  : std::string(info.param.format);
                         });

// Intensity-weighted centre of the star whose peak pixel is at peak. The sky under the star,
// gradient included, is a plane fitted to the ring of pixels around the window: a flat or
// frame-wide level would pull the centre towards the window's middle or uphill.
cv::Point2d centroid(const cv::Mat& samples, cv::Point peak) {
    // The window is 13 x 13 pixels and the ring lies 7 pixels out, so the peak must be at least 7
    // pixels from every edge of the frame; the reads below aren't checked against the bounds.
    constexpr int radius = 6;
    cv::Mat ring_positions(0, 3, CV_64F), ring_values(0, 1, CV_64F);
    for (int dy = -radius - 1; dy <= radius + 1; ++dy)
        for (int dx = -radius - 1; dx <= radius + 1; ++dx)
            if (std::max(std::abs(dx), std::abs(dy)) == radius + 1) {
                ring_positions.push_back(cv::Mat(cv::Matx13d(1.0, dx, dy)));
                ring_values.push_back(double(samples.at<std::uint16_t>(peak.y + dy, peak.x + dx)));
            }
    cv::Mat plane;
    // The ring gives 15 x 15 - 13 x 13 = 56 equations for three unknowns: the level at the peak
    // and the slopes along x and y. The SVD method solves such an overdetermined system by least
    // squares.
    cv::solve(ring_positions, ring_values, plane, cv::DECOMP_SVD);
    double total = 0, x = 0, y = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const double sky = plane.at<double>(0) + plane.at<double>(1) * dx + plane.at<double>(2) * dy;
            const double weight = samples.at<std::uint16_t>(peak.y + dy, peak.x + dx) - sky;
            total += weight;
            x += weight * dx;
            y += weight * dy;
        }
    // The weighted mean offset is added to the peak's position. The total must be well away from
    // zero, which needs a star clearly above its sky; the motion test checks the peak's brightness
    // before it calls this.
    return {peak.x + x / total, peak.y + y / total};
}

// Brightest unsaturated local maximum inside search (a saturated core has no single centre).
cv::Point brightest_star(const cv::Mat& samples, cv::Rect search) {
    cv::Point best{-1, -1};
    int best_value = 0;
    for (int row = search.y; row < search.y + search.height; ++row)
        for (int column = search.x; column < search.x + search.width; ++column) {
            const int value = samples.at<std::uint16_t>(row, column);
            // The cheap comparisons come first, so the neighbourhood is examined only for pixels
            // brighter than the best so far. Of several equally bright maxima the first in row
            // order is kept.
            if (value <= best_value || value > 60'000) continue;
            double neighbourhood_max = 0;
            // The neighbourhood may reach outside the search area. A pixel on the flank of a star
            // that peaks just outside, or right beside a saturated core, therefore has a brighter
            // neighbour and is rejected.
            cv::minMaxLoc(samples(cv::Rect(column - 2, row - 2, 5, 5)), nullptr, &neighbourhood_max);
            if (value == neighbourhood_max) {
                best = {column, row};
                best_value = value;
            }
        }
    return best;
}

struct MotionCase {
    double drift;     // pixels per frame
    double rotation;  // degrees per frame
    int wander = 0;   // period in frames; 0: steady
};

class SimulateMotion : public testing::TestWithParam<MotionCase> {};

// From one frame to the next a star at p moves to c + R(rotation)(p - c) + drift * (0.8, 0.6).
// With a wander period P, frame k holds the star of p in frame 0 at c + R(a)(p - c) + d (0.8, 0.6),
// a and d being rotation and drift times sin(2 pi k / P) P / (2 pi).
TEST_P(SimulateMotion, StarsMoveByTheStatedTransformFromFrameToFrame) {
    const auto [drift, rotation, wander] = GetParam();
    // Must agree with the size given to the program below, since the centre of rotation and the
    // search area are derived from it.
    constexpr int width = 384, height = 288;
    QTemporaryDir folder;
    const CliRun run =
        simulate({folder.path(), QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--format"),
                  QStringLiteral("fits"), QStringLiteral("--size"), QStringLiteral("384x288"),
                  QStringLiteral("--stars"), QStringLiteral("150"), QStringLiteral("--seed"), QStringLiteral("6"),
                  QStringLiteral("--drift"), QString::number(drift), QStringLiteral("--rotation"),
                  QString::number(rotation), QStringLiteral("--wander"), QString::number(wander)});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    ASSERT_EQ(run.lines.size(), 3);

    // Pixel centres have whole-number coordinates from 0 to width - 1, so the middle of 384
    // columns is 191.5, not 192.
    const cv::Point2d centre{(width - 1) / 2.0, (height - 1) / 2.0};
    const auto turn_and_move = [&](cv::Point2d p, double degrees, double pixels) {
        const double angle = degrees * std::numbers::pi / 180;
        const cv::Point2d r = p - centre;
        return centre +
               cv::Point2d(std::cos(angle) * r.x - std::sin(angle) * r.y,
                           std::sin(angle) * r.x + std::cos(angle) * r.y) +
               pixels * cv::Point2d(0.8, 0.6);
    };
    const cv::Mat first = read_fits(run.lines[0]).samples;
    // The 40-pixel margin leaves room for the star's motion over two frames, for the search around
    // its predicted place and for the centroid's ring, so that none of them reaches past the
    // frame's edge.
    const cv::Point peak = brightest_star(first, cv::Rect(40, 40, width - 80, height - 80));
    ASSERT_GE(peak.x, 0);
    ASSERT_GT(first.at<std::uint16_t>(peak), 20'000) << "too faint to centre within the tolerance";
    const cv::Point2d start = centroid(first, peak);
    cv::Point2d expected = start;
    for (int index = 1; index < 3; ++index) {
        if (wander > 0) {
            // The swing is measured from frame 0, so it is applied to the starting point each
            // time. With drift 4 and period 4, frame 1 has sin(90°) x 4 / (2 pi) = 0.637, a shift
            // of 2.55 pixels; in frame 2 the sine is 0 and the star is back.
            const double swing = std::sin(2 * std::numbers::pi * index / wander) * wander / (2 * std::numbers::pi);
            expected = turn_and_move(start, rotation * swing, drift * swing);
        } else {
            // A steady motion is stated from one frame to the next, so it is applied to the
            // previous prediction. Starting from the first frame again would need the powers of
            // the transform instead.
            expected = turn_and_move(expected, rotation, drift);
        }
        const cv::Mat frame = read_fits(run.lines[index]).samples;
        const cv::Point near{cvRound(expected.x), cvRound(expected.y)};
        // Searches only 5 x 5 pixels around the prediction, so that another, brighter star isn't
        // taken for this one. A star that has moved by the wrong amount leaves the area and gives
        // no peak, or fails the tolerance below.
        const cv::Point found = brightest_star(frame, cv::Rect(near.x - 2, near.y - 2, 5, 5));
        ASSERT_GE(found.x, 0) << "frame " << index;
        const cv::Point2d measured = centroid(frame, found);
        EXPECT_NEAR(measured.x, expected.x, 0.05) << "frame " << index;
        EXPECT_NEAR(measured.y, expected.y, 0.05) << "frame " << index;
    }
}

// Drift alone, rotation alone and both together with the rotation reversed, so that a wrong sign
// or a wrong order of turning and shifting shows up, then the wandering mount.
INSTANTIATE_TEST_SUITE_P(Motions, SimulateMotion,
                         testing::Values(MotionCase{1.5, 0.0}, MotionCase{0.0, 1.0}, MotionCase{2.5, -0.5},
                                         // Frame 2 is half a period on: back where frame 0 was.
                                         MotionCase{4.0, 1.0, 4}));

// A small stand-in for a nebula photograph: a dark sky, a red blob on the left half and a few
// stars that the simulator must take out rather than blow up.
QString write_nebula_picture(const QTemporaryDir& folder) {
    cv::Mat picture(150, 200, CV_8UC3, cv::Scalar(12, 10, 10));  // B, G, R
    cv::circle(picture, {60, 75}, 35, cv::Scalar(60, 60, 230), cv::FILLED);
    for (const cv::Point star : {cv::Point(150, 30), cv::Point(170, 120), cv::Point(120, 100)})
        picture.at<cv::Vec3b>(star) = cv::Vec3b(255, 255, 255);
    const QString path = folder.filePath(QStringLiteral("nebula.png"));
    EXPECT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), picture));
    return path;
}

// Mean of the photosites of one colour (0 red, 2 blue) within columns first … last of a mosaic.
double mean_of_colour(const cv::Mat& mosaic, int colour, int first_column, int last_column) {
    double sum = 0;
    int count = 0;
    for (int row = colour / 2; row < mosaic.rows; row += 2)
        for (int column = first_column + (first_column + colour / 2) % 2; column <= last_column; column += 2)
            sum += mosaic.at<std::uint16_t>(row, column), ++count;
    return sum / count;
}

TEST(Simulate, APictureGivesTheSkyItsNebulaInItsColourAndWithoutItsStars) {
    QTemporaryDir folder;
    const QString picture = write_nebula_picture(folder);
    const auto run_sky = [&](const QString& name, QStringList extra) {
        const QString subfolder = folder.filePath(name);
        const CliRun run =
            simulate(QStringList{subfolder, QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--size"),
                                 QStringLiteral("160x120"), QStringLiteral("--stars"), QStringLiteral("0"),
                                 QStringLiteral("--hot-pixels"), QStringLiteral("0"), QStringLiteral("--seed"),
                                 QStringLiteral("5")} +
                     extra);
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        return read_fits(QDir(subfolder).filePath(QStringLiteral("frame_0001.fits"))).samples;
    };
    // The same sky without the picture. Subtracting it removes the background, so the gains below
    // are the picture's contribution alone.
    const cv::Mat plain = run_sky(QStringLiteral("plain"), {});
    const cv::Mat nebula = run_sky(QStringLiteral("nebula"), {QStringLiteral("--picture"), picture});
    // The blob sits left of the middle: red there gains a large part of the peak emission, blue little.
    const double red_gain = mean_of_colour(nebula, 0, 30, 70) - mean_of_colour(plain, 0, 30, 70);
    const double blue_gain = mean_of_colour(nebula, 2, 30, 70) - mean_of_colour(plain, 2, 30, 70);
    EXPECT_GT(red_gain, 1000);
    EXPECT_LT(blue_gain, 0.4 * red_gain);
    // The right side holds the picture's stars and dark sky: nothing stands out above the noise.
    double brightest = 0;
    // Subtracting unsigned samples clips negative results to 0, which does no harm here because
    // only the largest excess is of interest.
    cv::minMaxLoc(nebula(cv::Rect(110, 0, 50, 120)) - plain(cv::Rect(110, 0, 50, 120)), nullptr, &brightest);
    EXPECT_LT(brightest, 300);
}

TEST(Simulate, TheDrawnObjectIsFaintUnderATownsOrangeGlowFixedInOneCorner) {
    QTemporaryDir folder;
    // Returns the second frame, whose sky has drifted by 20 x (0.8, 0.6) = (16, 12) pixels. This
    // separates what is fixed to the sensor from what moves with the sky. Floating-point pixels
    // keep the signs of the differences taken below.
    const auto frame = [&](const QString& name, QStringList extra) {
        const QString subfolder = folder.filePath(name);
        const CliRun run =
            simulate(QStringList{subfolder, QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--size"),
                                 QStringLiteral("320x240"), QStringLiteral("--stars"), QStringLiteral("0"),
                                 QStringLiteral("--format"), QStringLiteral("tiff"), QStringLiteral("--drift"),
                                 QStringLiteral("20"), QStringLiteral("--seed"), QStringLiteral("3")} +
                     extra);
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        cv::Mat pixels;
        cv::imread(QFile::encodeName(QDir(subfolder).filePath(QStringLiteral("frame_0002.tiff"))).toStdString(),
                   cv::IMREAD_UNCHANGED)
            .convertTo(pixels, CV_32FC3);
        return pixels;
    };
    const QString noise_free = QStringLiteral("--noise-free");
    const cv::Mat plain = frame(QStringLiteral("plain"), {noise_free});
    const cv::Mat object = frame(QStringLiteral("object"), {QStringLiteral("--object"), noise_free});
    const cv::Mat noisy = frame(QStringLiteral("noisy"), {QStringLiteral("--object")});
    // OpenCV returns an empty image instead of failing when a file can't be read, so this has to
    // be checked before the pixels are accessed.
    ASSERT_FALSE(plain.empty() || object.empty() || noisy.empty());
    const cv::Mat added = object - plain;  // B, G, R
    const auto at = [&added](int column, int row) { return added.at<cv::Vec3f>(row, column); };

    // Sodium orange, rising from the lower left corner, none in the upper right one, and there
    // on the sensor in a frame whose sky has moved.
    const cv::Vec3f glow = at(3, 236);
    EXPECT_GT(glow[2], 300);
    EXPECT_GT(glow[2], glow[1]);
    EXPECT_GT(glow[1], glow[0]);
    EXPECT_LT(cv::norm(at(316, 3)), 5.0);

    // The galaxy in the upper right stands out of the glow, yet within a few noise levels of
    // one frame's sky: single frames show little, a stack reveals it.
    cv::Scalar mean, noise;
    // Both frames hold the same object and glow, so only the noise is left in the difference.
    // Reshaping to one channel gives a single deviation over all three colours.
    const cv::Mat shot_and_read_noise = noisy - object;
    cv::meanStdDev(shot_and_read_noise.reshape(1), mean, noise);
    double galaxy = 0;
    // Around where the galaxy has drifted to, the glow gives less than 2 noise levels.
    cv::minMaxLoc(added(cv::Rect(240, 40, 60, 60)).reshape(1), nullptr, &galaxy);
    EXPECT_GT(galaxy, 3 * noise[0]);
    EXPECT_LT(galaxy, 12 * noise[0]);
}

TEST(Simulate, HotPixelsStayOnTheSamePhotositesWhileTheSkyMoves) {
    QTemporaryDir folder;
    const CliRun run =
        simulate({folder.path(), QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--size"),
                  QStringLiteral("500x400"), QStringLiteral("--stars"), QStringLiteral("0"),
                  QStringLiteral("--hot-pixels"), QStringLiteral("100"), QStringLiteral("--drift"), QStringLiteral("5"),
                  QStringLiteral("--seed"), QStringLiteral("9")});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const auto hot = [](const QString& path) {
        // With no stars drawn, a hot pixel is the only thing expected to rise above this level, so
        // the mask holds just the hot photosites.
        cv::Mat mask = read_fits(path).samples > 3000;  // the sky stays near 1500
        std::vector<cv::Point> places;
        cv::findNonZero(mask, places);
        return places;
    };
    const std::vector<cv::Point> first = hot(run.lines[0]);
    // The places are listed row by row in both frames, so equal lists mean the same photosites
    // despite the 5 pixels of drift. Two empty lists would be equal as well; the count below rules
    // that out.
    EXPECT_EQ(first, hot(run.lines[1]));
    // Accepts 8 to 32 hot pixels, since their number is only near the stated density.
    EXPECT_NEAR(static_cast<double>(first.size()), 20.0, 12.0);  // 100 per megapixel of 0.2
}

// Covers a file that isn't an image despite its name, an image of too few pixels and a missing
// file. The arguments themselves are well formed, so the exit code is 1 and not the 2 of a usage
// error.
TEST(Simulate, APictureThatCannotServeAsASkyIsAnError) {
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closing writes out the buffered text, so that the program finds it in the file.
    file.close();
    const QString tiny = folder.filePath(QStringLiteral("tiny.png"));
    cv::imwrite(QFile::encodeName(tiny).toStdString(), cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(90)));
    for (const auto& [picture, complaint] :
         {std::pair{text, "Cannot read the sky picture"}, std::pair{tiny, "is too small"},
          std::pair{folder.filePath(QStringLiteral("missing.jpg")), "Cannot read the sky picture"}}) {
        const CliRun run =
            simulate({folder.filePath(QStringLiteral("out")), QStringLiteral("--count"), QStringLiteral("1"),
                      QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--picture"), picture});
        EXPECT_EQ(run.status, 1) << picture.toStdString();
        EXPECT_TRUE(run.lines.isEmpty());
        EXPECT_TRUE(run.errors.contains(QLatin1String(complaint))) << run.errors.toStdString();
    }
}

// Each case breaks one rule of the command line: the number of folders, an unknown option, a
// missing value, or a value that is malformed or out of range. The valid folder in most of them
// makes the last check meaningful, as nothing may be written there.
TEST(Simulate, BadArgumentsAreUsageErrorsAndWriteNothing) {
    QTemporaryDir folder;
    const QString dir = folder.path();
    const QList<QStringList> cases{
        {},
        {dir, dir},
        {dir, QStringLiteral("--bogus")},
        {dir, QStringLiteral("--count")},
        {dir, QStringLiteral("--count"), QStringLiteral("0")},
        {dir, QStringLiteral("--count"), QStringLiteral("2.5")},
        {dir, QStringLiteral("--interval"), QStringLiteral("-1")},
        {dir, QStringLiteral("--format"), QStringLiteral("bmp")},
        {dir, QStringLiteral("--size"), QStringLiteral("640")},
        {dir, QStringLiteral("--size"), QStringLiteral("8x8")},
        {dir, QStringLiteral("--size"), QStringLiteral("30000x30000")},
        {dir, QStringLiteral("--stars"), QStringLiteral("-1")},
        {dir, QStringLiteral("--drift"), QStringLiteral("nan")},
        {dir, QStringLiteral("--rotation"), QStringLiteral("inf")},
        {dir, QStringLiteral("--seed"), QStringLiteral("-3")},
        {dir, QStringLiteral("--picture"), QString()},
        {dir, QStringLiteral("--hot-pixels"), QStringLiteral("-1")},
        {dir, QStringLiteral("--transparency"), QStringLiteral("1.5")},
    };
    for (const QStringList& arguments : cases) {
        const CliRun run = simulate(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.lines.isEmpty());
        EXPECT_TRUE(run.errors.contains(QLatin1String("Usage: nightloom-cli simulate"))) << run.errors.toStdString();
    }
    EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(Simulate, AFolderThatCannotBeWrittenIsAnError) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plain-file"));
    QFile(file).open(QIODevice::WriteOnly);
    // A plain file stands where the folder should be, or where its parent should be. Neither can
    // become a directory whatever the user's permissions, so the test doesn't depend on the
    // account it runs under.
    for (const QString& target : {file, file + QStringLiteral("/scan")}) {
        const CliRun run = simulate({target, QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--size"),
                                     QStringLiteral("32x32")});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.lines.isEmpty());
        EXPECT_TRUE(run.errors.contains(QStringLiteral("cannot write frames to ") + target))
            << run.errors.toStdString();
    }
}

}  // namespace
