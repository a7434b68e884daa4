// Hot pixels: value above twice the same-colour neighbours' mean (over 8, 5 or 3 of them) and
// alone, with no star's light on the adjacent pixels.

#include "intake_support.h"

#include "model/array_utils.h"
#include "processing/intake/hot_pixel_remover.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nightloom;

namespace {
cv::Mat flat_field(int depth, double level) { return cv::Mat(8, 9, CV_MAKETYPE(depth, 1), cv::Scalar(level)); }

double at(const cv::Mat& data, int row, int col) {
    cv::Mat values;
    data.convertTo(values, CV_64F);
    return values.at<double>(row, col);
}
}  // namespace

TEST(HotPixelRemover, OnlyPixelsAboveTwiceTheMeanAreReplaced) {
    IntakeSettings settings;
    settings.remove_hot_pixels = true;
    cv::Mat frame = flat_field(CV_16U, 100);
    frame.at<std::uint16_t>(4, 4) = 1000;
    frame.at<std::uint16_t>(2, 7) = 200;  // exactly twice: not hot
    const ImagePtr image = image_of(frame.clone());
    HotPixelRemover(settings).process_image(image);
    cv::Mat expected = frame.clone();
    expected.at<std::uint16_t>(4, 4) = 100;
    EXPECT_EQ(cv::norm(image->data, expected, cv::NORM_INF), 0);
    EXPECT_EQ(image->data.depth(), CV_16U);
}

TEST(HotPixelRemover, EdgeAndCornerMeansUseTheirOwnNeighbours) {
    // Corner (0, 0) has 3 neighbours, edge (0, 4) has 5: each mean is truncated to 100,
    // which a mean over 8 (zeros beyond the border) would not give.
    cv::Mat frame = flat_field(CV_16U, 100);
    frame.at<std::uint16_t>(0, 1) = 102;
    frame.at<std::uint16_t>(0, 0) = 250;
    frame.at<std::uint16_t>(1, 4) = 103;
    frame.at<std::uint16_t>(0, 4) = 201;
    frame.at<std::uint16_t>(7, 8) = 201;  // the opposite corner
    const cv::Mat cleaned = remove_hot_pixels(frame);
    EXPECT_EQ(cleaned.at<std::uint16_t>(0, 0), 100);
    EXPECT_EQ(cleaned.at<std::uint16_t>(0, 4), 100);
    EXPECT_EQ(cleaned.at<std::uint16_t>(7, 8), 100);
    EXPECT_EQ(cleaned.at<std::uint16_t>(0, 1), 102);
}

TEST(HotPixelRemover, EveryElementTypeFollowsTheDivisionRules) {
    struct Case {
        int depth;
        double level;
        double odd_value;
        double expected;
    };
    const std::vector<Case> cases{
        {CV_8U, 20, 41, 20},
        {CV_8U, 20, 40, 40},
        {CV_16S, -100, -1000, -100},  // ratio 10 over a negative mean
        {CV_16S, -100, 50, 50},       // negative ratio
        {CV_32S, 1000000, 2000001, 1000000},
        {CV_32F, 0.5, 1.5, 0.5},
        {CV_64F, 0.25, 0.5, 0.5},
        {CV_32F, 0, 3, 0},    // zero mean: a positive value is infinitely hot
        {CV_32F, 0, -3, -3},  // and a negative one is not
        {CV_32F, 0, 0, 0},    // 0 / 0 is no number, not hot
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << arrays::dtype_name(test.depth).toStdString() << " " << test.odd_value);
        cv::Mat frame = flat_field(test.depth, test.level);
        cv::Mat(1, 1, CV_64F, cv::Scalar(test.odd_value)).convertTo(frame(cv::Rect(3, 3, 1, 1)), test.depth);
        EXPECT_DOUBLE_EQ(at(remove_hot_pixels(frame), 3, 3), test.expected);
    }
}

TEST(HotPixelRemover, ColourFramesNothingAndSwitchedOffPassUnchanged) {
    IntakeSettings settings;
    settings.remove_hot_pixels = true;
    cv::Mat colour(4, 5, CV_8UC3, cv::Scalar(10, 10, 10));
    colour.at<cv::Vec3b>(2, 2) = {250, 250, 250};
    const ImagePtr colour_image = image_of(arrays::from_interleaved(colour), ColourAxis::last);
    const cv::Mat before = colour_image->data;
    EXPECT_EQ(HotPixelRemover(settings).process_image(colour_image), colour_image);
    EXPECT_EQ(colour_image->data.data, before.data);
    EXPECT_FALSE(HotPixelRemover(settings).process_image(ImagePtr{}));

    settings.remove_hot_pixels = false;
    cv::Mat grey = flat_field(CV_16U, 100);
    grey.at<std::uint16_t>(4, 4) = 1000;
    const ImagePtr grey_image = image_of(grey);
    HotPixelRemover(settings).process_image(grey_image);
    EXPECT_EQ(grey_image->data.at<std::uint16_t>(4, 4), 1000);
}

namespace {
// A 16-bit frame whose photosites see red, green and blue levels in an RGGB cell (all alike for
// a grey frame), with a sharp star of the given width at (20.3, 19.6) and one hot photosite at
// (row 8, column 30), which is red on a mosaic.
cv::Mat star_and_hot_pixel(Layout layout, double star_sigma) {
    cv::Mat frame(40, 48, CV_16U);
    const double levels[2][2] = {{900, 300}, {300, 120}};  // a red-rich sky: red far above the rest
    const double star_colour[2][2] = {{0.8, 1.0}, {1.0, 0.6}};
    for (int row = 0; row < frame.rows; ++row) {
        for (int col = 0; col < frame.cols; ++col) {
            const bool grey = layout == Layout::grey;
            const double level = grey ? 300 : levels[row % 2][col % 2];
            const double colour = grey ? 1.0 : star_colour[row % 2][col % 2];
            const double dx = col - 20.3;
            const double dy = row - 19.6;
            const double star = 40000 * colour * std::exp(-(dx * dx + dy * dy) / (2 * star_sigma * star_sigma));
            frame.at<std::uint16_t>(row, col) = cv::saturate_cast<std::uint16_t>(level + star);
        }
    }
    frame.at<std::uint16_t>(8, 30) = 9000;
    return frame;
}
}  // namespace

// Stars spread their light over adjacent photosites; a hot photosite stands alone. On a mosaic
// the comparison is with same-colour photosites, so a colour's own level is never taken for heat.
TEST(HotPixelRemover, LoneHotPhotositesGoStarPeaksAndColourLevelsStay) {
    const struct {
        Layout layout;
        double star_sigma;
    } cases[] = {{Layout::grey, 0.65}, {Layout::grey, 1.2}, {Layout::mosaic, 0.75}, {Layout::mosaic, 1.5}};
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << (test.layout == Layout::mosaic ? "mosaic " : "grey ") << test.star_sigma);
        const cv::Mat frame = star_and_hot_pixel(test.layout, test.star_sigma);
        const cv::Mat cleaned = remove_hot_pixels(frame, test.layout);
        const double background = test.layout == Layout::mosaic ? 900 : 300;  // around the hot photosite
        EXPECT_EQ(cleaned.at<std::uint16_t>(8, 30), background);
        cv::Mat expected = frame.clone();
        expected.at<std::uint16_t>(8, 30) = static_cast<std::uint16_t>(background);
        EXPECT_EQ(cv::norm(cleaned, expected, cv::NORM_INF), 0) << "only the hot photosite changes";
    }
}

TEST(HotPixelRemover, MosaicFramesAreComparedColourByColour) {
    IntakeSettings settings;
    settings.remove_hot_pixels = true;
    const ImagePtr image = image_of(star_and_hot_pixel(Layout::mosaic, 0.75), QStringLiteral("RGGB"));
    HotPixelRemover(settings).process_image(image);
    EXPECT_EQ(image->data.at<std::uint16_t>(0, 0), 900) << "a red photosite among greens and blues is not hot";
    EXPECT_EQ(image->data.at<std::uint16_t>(8, 30), 900);
}

TEST(HotPixelRemover, SingleRowsAndColumnsAreHandled) {
    const cv::Mat row = (cv::Mat_<std::uint16_t>(1, 4) << 10, 100, 10, 10);
    const cv::Mat cleaned = remove_hot_pixels(row);
    EXPECT_EQ(cleaned.at<std::uint16_t>(0, 1), 10);
    const cv::Mat single = (cv::Mat_<std::uint16_t>(1, 1) << 500);
    EXPECT_EQ(remove_hot_pixels(single).at<std::uint16_t>(0, 0), 500);
}
