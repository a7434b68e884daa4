// Hot pixels: value above twice the neighbours' mean, mean over 8, 5 or 3 neighbours.

#include "intake_support.h"
#include "temp_home.h"

#include "core/config.h"
#include "model/array_utils.h"
#include "processing/hot_pixel_remover.h"

#include <gtest/gtest.h>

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
    TempHome home;
    config::set_hot_pixel_remover(true);
    cv::Mat frame = flat_field(CV_16U, 100);
    frame.at<std::uint16_t>(4, 4) = 1000;
    frame.at<std::uint16_t>(2, 7) = 200;  // exactly twice: not hot
    const ImagePtr image = image_of(frame.clone());
    HotPixelRemover().process_image(image);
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
        {CV_8U, 20, 41, 20},            {CV_8U, 20, 40, 40},
        {CV_16S, -100, -1000, -100},    // ratio 10 over a negative mean
        {CV_16S, -100, 50, 50},         // negative ratio
        {CV_32S, 1000000, 2000001, 1000000},
        {CV_32F, 0.5, 1.5, 0.5},        {CV_64F, 0.25, 0.5, 0.5},
        {CV_32F, 0, 3, 0},              // zero mean: a positive value is infinitely hot
        {CV_32F, 0, -3, -3},            // and a negative one is not
        {CV_32F, 0, 0, 0},              // 0 / 0 is no number, not hot
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << arrays::dtype_name(test.depth).toStdString() << " " << test.odd_value);
        cv::Mat frame = flat_field(test.depth, test.level);
        cv::Mat(1, 1, CV_64F, cv::Scalar(test.odd_value)).convertTo(frame(cv::Rect(3, 3, 1, 1)), test.depth);
        EXPECT_DOUBLE_EQ(at(remove_hot_pixels(frame), 3, 3), test.expected);
    }
}

TEST(HotPixelRemover, ColourFramesNothingAndSwitchedOffPassUnchanged) {
    TempHome home;
    config::set_hot_pixel_remover(true);
    cv::Mat colour(4, 5, CV_8UC3, cv::Scalar(10, 10, 10));
    colour.at<cv::Vec3b>(2, 2) = {250, 250, 250};
    const ImagePtr colour_image = image_of(arrays::from_interleaved(colour));
    const cv::Mat before = colour_image->data;
    EXPECT_EQ(HotPixelRemover().process_image(colour_image), colour_image);
    EXPECT_EQ(colour_image->data.data, before.data);
    EXPECT_FALSE(HotPixelRemover().process_image(ImagePtr{}));

    config::set_hot_pixel_remover(false);
    cv::Mat grey = flat_field(CV_16U, 100);
    grey.at<std::uint16_t>(4, 4) = 1000;
    const ImagePtr grey_image = image_of(grey);
    HotPixelRemover().process_image(grey_image);
    EXPECT_EQ(grey_image->data.at<std::uint16_t>(4, 4), 1000);
}

TEST(HotPixelRemover, SingleRowsAndColumnsAreHandled) {
    const cv::Mat row = (cv::Mat_<std::uint16_t>(1, 4) << 10, 100, 10, 10);
    const cv::Mat cleaned = remove_hot_pixels(row);
    EXPECT_EQ(cleaned.at<std::uint16_t>(0, 1), 10);
    const cv::Mat single = (cv::Mat_<std::uint16_t>(1, 1) << 500);
    EXPECT_EQ(remove_hot_pixels(single).at<std::uint16_t>(0, 0), 500);
}
