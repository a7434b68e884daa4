// Demosaicing: the declared or the preferred pattern, the selector table, failures, and what the
// gradient-corrected method does to stars and sky.

#include "intake_support.h"
#include "message_recorder.h"
#include "mosaic_field.h"

#include "model/array_utils.h"
#include "processing/intake/debayer.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// An RGGB mosaic of a uniform scene: red sites 1000, green 2000, blue 3000.
cv::Mat rggb_mosaic(int rows = 8, int cols = 10) {
    // Sites of one colour share one value, so a method that averages neighbours of the same colour
    // must give back exactly 1000, 2000 and 3000, whichever neighbours it takes.
    cv::Mat mosaic(rows, cols, CV_16U);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            mosaic.at<std::uint16_t>(r, c) = (r % 2 == 0 && c % 2 == 0)   ? 1000
                                             : (r % 2 == 1 && c % 2 == 1) ? 3000
                                                                          : 2000;
    return mosaic;
}

// Gives the message of a ProcessingError, or a null string when the image went through. An
// exception of another type is not caught, so it fails the calling test instead of passing for a
// processing error.
QString error_of(const ImagePtr& image, const IntakeSettings& settings = {}) {
    try {
        Debayer(settings).process_image(image);
    } catch (const ProcessingError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}
}  // namespace

// OpenCV names a Bayer layout after the second and third pixels of the second row, not after the
// first row. RGGB has G B G B in its second row, so the name is BG: the fourth letter of the
// pattern, then the third.
TEST(Debayer, SelectorIsTheFourthThenThirdLetter) {
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("RGGB")), cv::COLOR_BayerBG2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("GRBG")), cv::COLOR_BayerGB2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("GBRG")), cv::COLOR_BayerGR2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("BGGR")), cv::COLOR_BayerRG2RGB);
    // The first two letters play no part in the choice: only G and B at the end count here.
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("XXGB")), cv::COLOR_BayerBG2RGB);
    // No conversion comes back for these: CMYG would select GY and RRGG would select GG, neither
    // of which is an OpenCV layout, while GGB and the null string have no fourth letter to look
    // at.
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("CMYG")));
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("RRGG")));
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("GGB")));
    EXPECT_FALSE(debayer_conversion_for(QString()));
}

TEST(Debayer, AutoConvertsADeclaredMosaicRedFirst) {
    for (const Demosaic method : {Demosaic::bilinear, Demosaic::gradient_corrected}) {
        SCOPED_TRACE(method == Demosaic::bilinear ? "bilinear" : "gradient-corrected");
        const ImagePtr image = image_of(rggb_mosaic(), QStringLiteral("RGGB"));
        MessageRecorder messages;
        EXPECT_EQ(Debayer({}, method).process_image(image), image);
        // Both in the layout the stacker works in.
        EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 8, 10)"));
        EXPECT_EQ(image->data.depth(), CV_32F);
        // The pattern's name outlives the conversion, so it cannot by itself mean that a frame is
        // still a mosaic; needs_debayering() has to turn false all the same.
        EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
        EXPECT_FALSE(image->needs_debayering());
        // The stage leaves colour as the first axis. Moving it last puts the three values of a
        // pixel side by side, which reading them as one Vec3f needs.
        const cv::Mat rgb = arrays::as_interleaved(arrays::colour_first_to_last(image->data));
        // The outermost rows and columns are left out, because OpenCV fills them in its own way;
        // of 8 x 10 pixels, rows 1 to 6 and columns 1 to 8 are compared.
        for (int r = 1; r < 7; ++r)
            for (int c = 1; c < 9; ++c)
                EXPECT_EQ(rgb.at<cv::Vec3f>(r, c), cv::Vec3f(1000, 2000, 3000)) << r << "," << c;
        EXPECT_TRUE(messages.all().isEmpty());
    }
}

TEST(Debayer, AutoLeavesGreyAndColourFramesAlone) {
    const ImagePtr grey = image_of(cv::Mat(4, 4, CV_16U, cv::Scalar(7)));
    // This frame declares a pattern although it already has a colour axis: the axis must win, or
    // colour data would be demosaiced a second time.
    const ImagePtr colour = image_of(arrays::from_interleaved(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))),
                                     ColourAxis::last, QStringLiteral("RGGB"));
    MessageRecorder messages;
    for (const ImagePtr& image : {grey, colour}) {
        // Copying a cv::Mat shares its pixels, so equal data pointers mean that no new buffer was
        // made. The copy also keeps the old buffer alive, so a new one cannot land at the same
        // address.
        const cv::Mat before = image->data;
        EXPECT_EQ(Debayer({}).process_image(image), image);
        EXPECT_EQ(image->data.data, before.data);
    }
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_FALSE(Debayer({}).process_image(ImagePtr{}));
}

TEST(Debayer, PreferredPatternWinsWithAWarningOnMismatch) {
    IntakeSettings settings;
    settings.bayer_pattern = QStringLiteral("GRBG");
    const cv::Mat mosaic = rggb_mosaic();
    cv::Mat expected;
    // The expected picture is made with the preferred GRBG, whose last two letters read backwards
    // give GB, and not with the RGGB that the frame declares.
    cv::cvtColor(mosaic, expected, cv::COLOR_BayerGB2RGB);

    // The frame gets its own pixels, because the same mosaic is used again below for the frame
    // without a pattern.
    const ImagePtr declared = image_of(mosaic.clone(), QStringLiteral("RGGB"));
    MessageRecorder messages;
    Debayer(settings).process_image(declared);
    EXPECT_EQ(
        messages.texts(QStringLiteral("WARNING")),
        QStringList{QStringLiteral("The bayer pattern defined in your preferences differs from the one present in "
                                   "current image. Preferred: GRBG vs image: RGGB. Debayering result may be wrong.")});
    // OpenCV's result is unsigned 16-bit like the mosaic, the stage's is float; cv::norm takes
    // only two matrices of the same type.
    cv::Mat expected_floats;
    expected.convertTo(expected_floats, CV_32FC3);
    EXPECT_EQ(cv::norm(arrays::as_interleaved(arrays::colour_first_to_last(declared->data)), expected_floats,
                       cv::NORM_INF),
              0);

    // A frame that declares no pattern is debayered with the preferred one, silently.
    settings.bayer_pattern = QStringLiteral("RGGB");
    const ImagePtr undeclared = image_of(mosaic.clone());
    // A recorder of its own, since the first one already holds the warning about the mismatch.
    MessageRecorder quiet;
    Debayer(settings).process_image(undeclared);
    EXPECT_EQ(arrays::shape_text(undeclared->data), QStringLiteral("(3, 8, 10)"));
    EXPECT_TRUE(quiet.all().isEmpty());
}

TEST(Debayer, FailuresAreProcessingErrors) {
    EXPECT_EQ(error_of(image_of(rggb_mosaic(), QStringLiteral("CMYG"))),
              QStringLiteral("unsupported bayer pattern : CMYG"));
    EXPECT_EQ(error_of(image_of(rggb_mosaic(), QStringLiteral("RGB"))),
              QStringLiteral("unsupported bayer pattern : RGB"));

    // Forced pattern: a frame already in colour is refused by the conversion itself.
    IntakeSettings forced;
    // With a preferred pattern set, the stage no longer leaves colour frames alone as it does in
    // automatic mode. Both colour layouts are tried, and only the start of the message is
    // compared, as the rest comes from the conversion.
    forced.bayer_pattern = QStringLiteral("RGGB");
    const ImagePtr colour_last =
        image_of(arrays::from_interleaved(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))), ColourAxis::last);
    EXPECT_TRUE(error_of(colour_last, forced).startsWith(QStringLiteral("Debayering error : ")));
    const int sizes[] = {3, 6, 8};
    const ImagePtr colour_first = image_of(cv::Mat(3, sizes, CV_16U, cv::Scalar(5)), ColourAxis::first);
    EXPECT_TRUE(error_of(colour_first, forced).startsWith(QStringLiteral("Debayering error : ")));
}

namespace {
// cv::Point takes the column first: the red site {1, 0} of GRBG is column 1 of row 0. The four
// sites are the four corners of the 2 x 2 cell.
const struct {
    const char* pattern;
    cv::Point red_site;
} LAYOUTS[] = {{"RGGB", {0, 0}}, {"GRBG", {1, 0}}, {"GBRG", {0, 1}}, {"BGGR", {1, 1}}};
}  // namespace

// Calibrated frames from other programs come in floats, cameras written without BZERO as signed
// 16-bit, others as 32-bit integers: OpenCV demosaics none of them. Their values are kept, and
// interpolated as OpenCV interpolates unsigned 16-bit ones.
TEST(Debayer, MosaicsOfEveryFitsTypeAreDebayeredWithTheirValuesKept) {
    cv::Mat photosites(12, 14, CV_16U);
    // Values stay below 4096, so they fit signed 16-bit, and times 1000 they still fit 32-bit
    // integers. No type has to clip them, and a difference found below comes from the debayering.
    cv::randu(photosites, 0, 4096);
    // Each scale turns the same photosites into another range: 2048 becomes 0.5 as 32-bit float,
    // stays 2048 as signed 16-bit, and becomes 2048000 as 32-bit integer and 757.76 as 64-bit
    // float.
    const struct {
        int depth;
        double scale;  // floats from calibration are neither whole nor in a 16-bit range
    } types[] = {{CV_32F, 1.0 / 4096}, {CV_16S, 1}, {CV_32S, 1000}, {CV_64F, 0.37}};
    for (const auto& layout : LAYOUTS) {
        cv::Mat reference;
        cv::cvtColor(photosites, reference, debayer_conversion_for(QLatin1String(layout.pattern)).value());
        reference.convertTo(reference, CV_32FC3);
        for (const auto& type : types) {
            for (const Demosaic method : {Demosaic::bilinear, Demosaic::gradient_corrected}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(layout.pattern), arrays::dtype_name(type.depth))
                                 .arg(method == Demosaic::bilinear ? "bilinear" : "gradient-corrected")
                                 .toStdString());
                cv::Mat mosaic;
                photosites.convertTo(mosaic, type.depth, type.scale);
                const ImagePtr image = image_of(mosaic, QLatin1String(layout.pattern));
                Debayer({}, method).process_image(image);
                ASSERT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 12, 14)"));
                ASSERT_EQ(image->data.depth(), CV_32F);
                cv::Mat rgb;
                // Dividing by the scale brings the result back to the photosites' own range, so
                // the tolerances below mean the same for each type.
                arrays::as_interleaved(arrays::colour_first_to_last(image->data))
                    .convertTo(rgb, CV_32FC3, 1 / type.scale);
                if (method == Demosaic::gradient_corrected) {
                    // Exactly what the same photosites give as unsigned 16-bit ones.
                    const ImagePtr unsigned_image = image_of(photosites.clone(), QLatin1String(layout.pattern));
                    Debayer({}, method).process_image(unsigned_image);
                    cv::Mat expected;
                    arrays::as_interleaved(arrays::colour_first_to_last(unsigned_image->data)).copyTo(expected);
                    EXPECT_LE(cv::norm(rgb, expected, cv::NORM_INF), 0.01);
                    continue;
                }
                // Each site keeps its own value; OpenCV rounds its means, and treats the
                // outermost photosites its own way.
                const cv::Rect inner(1, 1, photosites.cols - 2, photosites.rows - 2);
                // A mean rounded to a whole number is off by up to 0.5, as when 1.5 becomes 2; the
                // last 0.01 is left for float error in scaling there and back.
                EXPECT_LE(cv::norm(rgb(inner), reference(inner), cv::NORM_INF), 0.51);
                for (int r = 0; r < photosites.rows; ++r)
                    for (int c = 0; c < photosites.cols; ++c) {
                        // Rows with the parity of the red site hold red and green, the others
                        // green and blue. For GRBG, with red at column 1 of row 0, pixel (0, 1)
                        // gives 0, (0, 0) and (1, 1) give 1, and (1, 0) gives 2.
                        const int colour = (r & 1) == layout.red_site.y ? ((c & 1) == layout.red_site.x ? 0 : 1)
                                                                        : ((c & 1) == layout.red_site.x ? 1 : 2);
                        // The photosites at the border are checked too: interpolation there may
                        // differ from OpenCV's, but a measured value must not.
                        EXPECT_NEAR(rgb.at<cv::Vec3f>(r, c)[colour], photosites.at<std::uint16_t>(r, c), 0.01)
                            << r << "," << c;
                    }
            }
        }
    }
}

namespace {
// Light within 5 px of each star, above the sky level, per plane.
cv::Vec3d light_around(const std::vector<cv::Mat>& planes, const std::vector<stelmatch::testing::ColourStar>& stars,
                       double sky) {
    // Differences from the sky are summed with their sign, so noise above and below it largely
    // cancels, and a dark ring would count against the star. Stars must lie further than 5 px from
    // the edges, since at() does not check its bounds in release builds.
    cv::Vec3d total;
    for (const auto& star : stars) {
        const cv::Point centre(static_cast<int>(std::lround(star.position.x)),
                               static_cast<int>(std::lround(star.position.y)));
        for (int k = 0; k < 3; ++k)
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx)
                    if (dx * dx + dy * dy <= 25)
                        total[k] += planes[static_cast<std::size_t>(k)].at<float>(centre + cv::Point(dx, dy)) - sky;
    }
    return total;
}

}  // namespace

TEST(Debayer, GradientCorrectionKeepsEachColoursLightSharpensStarsAndLeavesTheSkyBilinear) {
    using namespace stelmatch::testing;
    const cv::Size size(200, 160);
    // A dark sky, as after the dark frame is taken off: an unbounded correction dips below zero
    // beside the brightest stars.
    constexpr double SKY = 60;
    // Stars 20 px apart at least, 14 px inside the edges: each one's light alone in its circle.
    std::vector<ColourStar> stars;
    for (const ColourStar& star : random_colour_stars(200, cv::Rect2d(14, 14, 172, 132), 7, 2e4, 1e5)) {
        // Each candidate is measured against the stars already kept, so the first of a close pair
        // stays and the later one is dropped. Kept stars are more than 20 px apart, and circles of
        // 5 px around them cannot overlap.
        bool alone = true;
        for (const ColourStar& kept : stars) alone &= cv::norm(kept.position - star.position) > 20;
        if (alone) stars.push_back(star);
    }
    // Guards the sums below: if few stars were left after the thinning, the light and peak
    // comparisons would say little.
    ASSERT_GE(stars.size(), 25u);
    // The true light is measured on full colour planes, before any mosaic is taken, and with the
    // same circles as later on. What a star spreads beyond 5 px is therefore missing on both sides
    // of the ratio.
    const cv::Vec3d truth = light_around(colour_planes(size, stars, {SKY, 0.0, 1.0, 1}), stars, SKY);
    const std::vector<cv::Mat> sky_and_stars = colour_planes(size, stars, {SKY, 6.0, 1.0, 2});
    for (const auto& layout : LAYOUTS) {
        SCOPED_TRACE(layout.pattern);
        const cv::Mat mosaic = bayer_mosaic(sky_and_stars, layout.red_site);
        const ImagePtr sharp = image_of(mosaic.clone(), QString::fromLatin1(layout.pattern));
        const ImagePtr bilinear = image_of(mosaic.clone(), QString::fromLatin1(layout.pattern));
        Debayer({}, Demosaic::gradient_corrected).process_image(sharp);
        Debayer({}, Demosaic::bilinear).process_image(bilinear);
        const std::vector<cv::Mat> sharp_planes{arrays::plane(sharp->data, 0), arrays::plane(sharp->data, 1),
                                                arrays::plane(sharp->data, 2)};
        const std::vector<cv::Mat> bilinear_planes{arrays::plane(bilinear->data, 0), arrays::plane(bilinear->data, 1),
                                                   arrays::plane(bilinear->data, 2)};

        const cv::Vec3d light = light_around(sharp_planes, stars, SKY);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(light[k] / truth[k], 1.0, 0.005) << "plane " << k;

        // The peaks are added up over the stars, while the dips keep the single deepest one, so
        // that one dark ring is enough to show.
        double sharp_peaks = 0, bilinear_peaks = 0, sharp_dips = 0, bilinear_dips = 0;
        for (const ColourStar& star : stars) {
            const cv::Rect core(cv::Point(star.position) - cv::Point(1, 1), cv::Size(3, 3));
            double peak = 0;
            cv::minMaxLoc(sharp_planes[1](core), nullptr, &peak);
            // The sky is taken off before the ratio is formed: peaks of 1110 and 1060 over a sky
            // of 60 compare as 1050 to 1000, a gain of 5 %.
            sharp_peaks += peak - SKY;
            cv::minMaxLoc(bilinear_planes[1](core), nullptr, &peak);
            bilinear_peaks += peak - SKY;
            // The window of 11 x 11 pixels stays inside the image because stars lie at least 14 px
            // from the edges; cutting out a rectangle that sticks out would throw.
            const cv::Rect around(cv::Point(star.position) - cv::Point(5, 5), cv::Size(11, 11));
            for (int k = 0; k < 3; ++k) {
                double dip = 0;
                cv::minMaxLoc(sharp_planes[static_cast<std::size_t>(k)](around), &dip);
                // A dip is counted downwards from the sky: a minimum of 48 gives 12. Starting from
                // 0, a window that never falls below the sky adds nothing.
                sharp_dips = std::max(sharp_dips, SKY - dip);
                cv::minMaxLoc(bilinear_planes[static_cast<std::size_t>(k)](around), &dip);
                bilinear_dips = std::max(bilinear_dips, SKY - dip);
            }
        }
        EXPECT_GT(sharp_peaks, 1.02 * bilinear_peaks);
        // No dark ring: beside every star, nothing deeper than the bilinear interpolation's noise,
        // and nowhere below the darkest photosite.
        EXPECT_LE(sharp_dips, bilinear_dips);
        double darkest_photosite = 0, darkest = 0;
        cv::minMaxLoc(mosaic, &darkest_photosite);
        // The three planes are flattened into one row, so that a single search finds the darkest
        // value of any colour.
        cv::minMaxLoc(sharp->data.reshape(1, 1), &darkest);
        EXPECT_GE(darkest, darkest_photosite);

        // Away from the stars the correction would only add noise: the sky is interpolated as
        // bilinearly as OpenCV does it, to its rounding.
        cv::Mat sky_mask(size, CV_8U, cv::Scalar(255));
        // Circles of 14 px around the stars are set to 0 in the mask, and minMaxLoc skips pixels
        // whose mask is 0. The steep flanks, where the two methods are meant to differ, thus stay
        // out of the comparison.
        for (const ColourStar& star : stars)
            cv::circle(sky_mask, cv::Point(star.position), 14, cv::Scalar(0), cv::FILLED);
        const cv::Rect inner(2, 2, size.width - 4, size.height - 4);
        for (int k = 0; k < 3; ++k) {
            double largest = 0;
            cv::minMaxLoc(cv::abs(sharp_planes[static_cast<std::size_t>(k)](inner) -
                                  bilinear_planes[static_cast<std::size_t>(k)](inner)),
                          nullptr, &largest, nullptr, nullptr, sky_mask(inner));
            EXPECT_LE(largest, 1.0) << "plane " << k;
        }
    }
}
