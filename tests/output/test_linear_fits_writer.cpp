/*
 * Writes float stacks as FITS files and reads them back through CFITSIO directly, so the checks do
 * not lean on the writer's own code. The first tests look at samples, axis order, the cards made
 * from the stack record and what remains after a failure. The later ones work out sky positions
 * from the header cards alone, for a small field whose answers can be computed by hand. Picture
 * pixels count from 0 and FITS pixels from 1, which shifts the expected positions by one.
 */
#include "core/signaling_queue.h"
#include "model/array_utils.h"
#include "model/program_names.h"
#include "output/image_saver.h"
#include "output/linear_fits_writer.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nightloom;

namespace {

struct FitsContent {
    int bitpix = 0;
    std::vector<long> axes;
    std::vector<float> values;
    std::map<std::string, std::string> cards;  // as written, quotes and all
    std::vector<std::string> history;
};

FitsContent read_back(const QString& path) {
    FitsContent content;
    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    EXPECT_EQ(status, 0);
    if (status) return content;
    int naxis = 0;
    long axes[3] = {};
    fits_get_img_param(file, 3, &content.bitpix, &naxis, axes, &status);
    content.axes.assign(axes, axes + naxis);
    long total = 1;
    for (long axis : content.axes) total *= axis;
    content.values.resize(static_cast<std::size_t>(total));
    // A null value of 0 tells CFITSIO not to replace undefined samples, so NaN arrives as NaN.
    float null_value = 0;
    int any_null = 0;
    fits_read_img(file, TFLOAT, 1, total, &null_value, content.values.data(), &any_null, &status);
    for (const char* key : {"NCOMBINE", "EXPTIME", "DATE-OBS", "DATE-BEG", "DATE-END", "CREATOR", "ROWORDER"}) {
        char value[FLEN_VALUE] = {};
        // A separate status for each key: CFITSIO reads do nothing once their status is set, so
        // one absent card would otherwise stop the reads that follow.
        int key_status = 0;
        if (fits_read_keyword(file, key, value, nullptr, &key_status) == 0) content.cards[key] = value;
    }
    int card_count = 0;
    fits_get_hdrspace(file, &card_count, nullptr, &status);
    for (int i = 1; i <= card_count; ++i) {
        char card[FLEN_CARD] = {};
        fits_read_record(file, i, card, &status);
        // The keyword fills the first eight columns of a card, so the text starts at offset 8.
        if (std::string(card).rfind("HISTORY ", 0) == 0) content.history.emplace_back(card + 8);
    }
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    return content;
}

ImagePtr colour_stack() {
    auto stack = std::make_shared<Image>(arrays::make({3, 2, 4}, CV_32F), ColourAxis::first);
    float* values = stack->data.ptr<float>();
    // Multiples of a quarter up to 23006.25, which a float holds exactly, so the test can compare
    // them for equality.
    for (int i = 0; i < 24; ++i) values[i] = 0.5f + static_cast<float>(i) * 1000.25f;
    // Index 5 is row 1, column 1 of the first plane (1 * 4 + 1); an undefined sample must survive
    // the round trip.
    values[5] = std::numeric_limits<float>::quiet_NaN();
    StackRecord record;
    record.frame_count = 12;
    record.total_exposure = 360.5;
    record.exposure_known = true;
    record.first_frame_start = QDateTime(QDate(2026, 3, 4), QTime(21, 0, 0), Qt::UTC);
    record.last_frame_end = QDateTime(QDate(2026, 3, 4), QTime(21, 6, 30, 250), Qt::UTC);
    record.calibration = {QStringLiteral("dark dark_30s.fits; flat flat_L.fits"), QStringLiteral("flat flat_L.fits")};
    stack->stack_record = record;
    return stack;
}

}  // namespace

TEST(LinearFitsWriter, ColourStackReadsBackPlanesFirstWithItsRecord) {
    TempHome home;
    const QString path = home.file(QStringLiteral("stack.fits"));
    const ImagePtr stack = colour_stack();
    ASSERT_TRUE(write_linear_fits(*stack, path).success);
    const FitsContent content = read_back(path);
    EXPECT_EQ(content.bitpix, FLOAT_IMG);
    // The array holds 3 planes of 2 rows of 4 columns. FITS names the fastest-running axis first,
    // which reverses the list, yet the samples lie in the same order, so the loop below can
    // compare index by index.
    EXPECT_EQ(content.axes, (std::vector<long>{4, 2, 3}));
    ASSERT_EQ(content.values.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        const float expected = stack->data.ptr<float>()[i];
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(content.values[i]));
        else
            EXPECT_EQ(content.values[i], expected) << i;
    }
    EXPECT_EQ(content.cards.at("NCOMBINE"), "12");
    EXPECT_DOUBLE_EQ(std::stod(content.cards.at("EXPTIME")), 360.5);
    EXPECT_EQ(content.cards.at("DATE-BEG"), "'2026-03-04T21:00:00.000'");
    EXPECT_EQ(content.cards.at("DATE-OBS"), "'2026-03-04T21:00:00.000'");
    EXPECT_EQ(content.cards.at("DATE-END"), "'2026-03-04T21:06:30.250'");
    EXPECT_EQ(content.cards.at("CREATOR"), ("'Nightloom " + VERSION + "'").toStdString());
    EXPECT_EQ(content.cards.at("ROWORDER"), "'TOP-DOWN'");
    // The calibrations of the frames, one a line.
    ASSERT_EQ(content.history.size(), 2u);
    EXPECT_EQ(content.history[0], "Calibrated by dark dark_30s.fits; flat flat_L.fits");
    EXPECT_EQ(content.history[1], "Calibrated by flat flat_L.fits");
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("NTQstack.fits"))));
}

TEST(LinearFitsWriter, GreyStackReplacesTheFileAndFailuresLeaveNothing) {
    TempHome home;
    const QString path = home.file(QStringLiteral("stack.fits"));
    // The first file is colour, with 24 samples and a record, so leftovers of it would show in the
    // axes, values or cards checked below.
    ASSERT_TRUE(write_linear_fits(*colour_stack(), path).success);
    Image grey(cv::Mat(3, 5, CV_32F, cv::Scalar(7.25f)));
    ASSERT_TRUE(write_linear_fits(grey, path).success);
    const FitsContent content = read_back(path);
    EXPECT_EQ(content.axes, (std::vector<long>{5, 3}));
    EXPECT_EQ(content.values, std::vector<float>(15, 7.25f));
    EXPECT_EQ(content.cards.count("NCOMBINE"), 0u);  // no record, no count

    const QString nowhere = home.file(QStringLiteral("missing/stack.fits"));
    EXPECT_FALSE(write_linear_fits(grey, nowhere).success);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("missing"))));
    // 16-bit samples are not accepted as a linear stack: the refusal must give a reason and leave
    // the file already at this path untouched.
    Image display_ready(cv::Mat(3, 5, CV_16U, cv::Scalar(7)));
    const WriteOutcome wrong = write_linear_fits(display_ready, path);
    EXPECT_FALSE(wrong.success);
    EXPECT_FALSE(wrong.details.isEmpty());
    EXPECT_EQ(read_back(path).values, std::vector<float>(15, 7.25f));  // the earlier file stays
}

TEST(LinearFitsWriter, TheSaverWritesFitsDestinationsAsLinearStacks) {
    TempHome home;
    SignalingQueue save_queue;
    ImageSaver saver(save_queue, {});
    const ImagePtr stack = colour_stack();
    stack->destination = home.file(QStringLiteral("stack_linear.fits"));
    ASSERT_TRUE(saver._save_image(*stack));
    EXPECT_EQ(read_back(*stack->destination).axes, (std::vector<long>{4, 2, 3}));
}

namespace {

std::string card(const QString& path, const char* key) {
    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    char value[FLEN_VALUE] = {};
    fits_read_keyword(file, key, value, nullptr, &status);
    int close_status = 0;
    fits_close_file(file, &close_status);
    return status ? std::string("missing") : std::string(value);
}

// Sky position of a FITS pixel (numbered from 1), from the header's TAN cards alone: the
// gnomonic projection undone as the WCS papers give it.
std::pair<double, double> sky_of_fits_pixel(const QString& path, double x, double y) {
    // An absent card comes back as the word missing, on which stod throws and so fails the test.
    const auto number = [&path](const char* key) { return std::stod(card(path, key)); };
    const double radians = M_PI / 180.0;
    const double u = x - number("CRPIX1"), v = y - number("CRPIX2");
    // The CD matrix turns pixel offsets into degrees on the tangent plane, scaled to radians for
    // the trigonometry.
    const double xi = (number("CD1_1") * u + number("CD1_2") * v) * radians;
    const double eta = (number("CD2_1") * u + number("CD2_2") * v) * radians;
    const double dec0 = number("CRVAL2") * radians;
    const double denominator = std::cos(dec0) - eta * std::sin(dec0);
    // At the reference pixel xi and eta are 0, so the result is CRVAL1 and CRVAL2 themselves. The
    // right ascension is not wrapped to 0..360, which suits a field near 150.
    const double ra = number("CRVAL1") + std::atan2(xi, denominator) / radians;
    const double dec = std::atan2(eta * std::cos(dec0) + std::sin(dec0), std::hypot(xi, denominator)) / radians;
    return {ra, dec};
}


// A field 0.01 degree per pixel, north up and east left, its tangent point at the picture's
// pixel (3, 1): one pixel off in the header would move every position by a hundredth of a degree.
SkyWcs north_up_field() {
    SkyWcs wcs;
    wcs.crval = {150.0, 20.0};
    wcs.crpix = {3.0, 1.0};
    // Degrees per pixel, both negative: right ascension falls towards the right and declination
    // falls down the rows.
    wcs.cd = {{{-0.01, 0.0}, {0.0, -0.01}}};
    wcs.image_width = 8;
    wcs.image_height = 4;
    return wcs;
}

}  // namespace

TEST(LinearFitsWriter, ASolvedStackCarriesSkyCoordinatesOtherToolsRead) {
    TempHome home;
    const QString path = home.file(QStringLiteral("solved.fits"));
    Image grey(cv::Mat(4, 8, CV_32F, cv::Scalar(1.0f)));
    grey.sky_wcs = north_up_field();
    ASSERT_TRUE(write_linear_fits(grey, path).success);

    const auto [ra, dec] = sky_of_fits_pixel(path, 4.0, 2.0);  // the picture's (3, 1)
    EXPECT_NEAR(ra, 150.0, 1e-9);
    EXPECT_NEAR(dec, 20.0, 1e-9);
    // Rows run downwards: the picture's row 3 lies two rows south of the tangent point.
    const auto [ra_below, dec_below] = sky_of_fits_pixel(path, 4.0, 4.0);
    EXPECT_NEAR(ra_below, 150.0, 1e-9);
    // Two rows at 0.01 degree each: 20.0 - 0.02 = 19.98.
    EXPECT_NEAR(dec_below, 19.98, 1e-6);
    // Columns run westwards: two columns right is 0.02 degree west along the great circle.
    const auto [ra_right, dec_right] = sky_of_fits_pixel(path, 6.0, 2.0);
    // Meridians close up away from the equator: the right ascension differs by about 0.0213
    // degree, and times cos 20 that is 0.02 on the sky.
    EXPECT_NEAR((150.0 - ra_right) * std::cos(20.0 * M_PI / 180), 0.02, 1e-6);
    EXPECT_EQ(card(path, "CTYPE1"), "'RA---TAN'");
    // Short strings are padded to eight characters inside the quotes.
    EXPECT_EQ(card(path, "RADESYS"), "'FK5     '");
    EXPECT_EQ(card(path, "A_ORDER"), "missing");  // no distortion, no SIP cards
}

TEST(LinearFitsWriter, DistortionGoesIntoSipCards) {
    TempHome home;
    const QString path = home.file(QStringLiteral("sip.fits"));
    Image grey(cv::Mat(4, 8, CV_32F, cv::Scalar(1.0f)));
    SkyWcs wcs = north_up_field();
    // In the SIP convention A and B correct pixel positions on the way to the sky, AP and BP on
    // the way back. The two pairs may differ in order, here 2 and 3.
    wcs.a.order = wcs.b.order = 2;
    // The two indexes become the numbers in the card name: terms[2][0] of a is A_2_0.
    wcs.a.terms[2][0] = 1.25e-6;
    wcs.b.terms[1][1] = -3.5e-7;
    wcs.ap.order = wcs.bp.order = 3;
    wcs.ap.terms[0][3] = 4e-9;
    grey.sky_wcs = wcs;
    ASSERT_TRUE(write_linear_fits(grey, path).success);

    EXPECT_EQ(card(path, "CTYPE1"), "'RA---TAN-SIP'");
    EXPECT_EQ(card(path, "CTYPE2"), "'DEC--TAN-SIP'");
    EXPECT_EQ(card(path, "A_ORDER"), "2");
    EXPECT_EQ(card(path, "BP_ORDER"), "3");
    EXPECT_DOUBLE_EQ(std::stod(card(path, "A_2_0")), 1.25e-6);
    EXPECT_DOUBLE_EQ(std::stod(card(path, "B_1_1")), -3.5e-7);
    EXPECT_DOUBLE_EQ(std::stod(card(path, "AP_0_3")), 4e-9);
    EXPECT_EQ(card(path, "A_1_1"), "missing");  // zero terms are left out
    // Distortion leaves the reference pixel alone: 3 counted from 0 is 4 counted from 1.
    EXPECT_DOUBLE_EQ(std::stod(card(path, "CRPIX1")), 4.0);
}
