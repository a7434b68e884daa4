// The standard layout: grey (rows, cols) or colour first (3, rows, cols), float32, values kept.

#include "intake_support.h"

#include "model/array_utils.h"
#include "processing/intake/standardize.h"

#include <gtest/gtest.h>

using namespace nightloom;

TEST(Standardize, GreyBecomesFloatWithTheSameValues) {
    // 32768 and 65535 lie beyond the signed 16-bit range, so a detour through int16 would turn
    // them negative. Float32 holds every uint16 value exactly, which permits exact comparisons.
    const cv::Mat grey = (cv::Mat_<std::uint16_t>(2, 3) << 0, 1, 2, 65535, 32768, 7);
    const ImagePtr image = image_of(grey.clone());
    const ImagePtr result = Standardize().process_image(image);
    ASSERT_EQ(result, image);
    EXPECT_EQ(arrays::shape_text(result->data), QStringLiteral("(2, 3)"));
    EXPECT_EQ(arrays::dtype_name(result->data), QStringLiteral("float32"));
    EXPECT_EQ(result->data.at<float>(1, 0), 65535.0F);
    EXPECT_EQ(result->data.at<float>(1, 2), 7.0F);
}

TEST(Standardize, ColourLastMovesItsChannelsFirst) {
    // Large enough for several row bands, odd sizes for the last one; three rows, which the shape
    // alone would read as colour first.
    for (const auto& [rows, cols] : {std::pair{5, 7}, std::pair{37, 41}, std::pair{3, 5}}) {
        cv::Mat interleaved(rows, cols, CV_16UC3);
        cv::randu(interleaved, 0, 65535);
        // The clone keeps interleaved as an untouched reference for the split below, whether or
        // not from_interleaved shares its buffer.
        const ImagePtr image = image_of(arrays::from_interleaved(interleaved.clone()), ColourAxis::last);
        Standardize().process_image(image);
        EXPECT_EQ(arrays::shape(image->data), (std::vector<int>{3, rows, cols}));
        // The axis has to change together with the data: for the 3 x 5 frame, the shape alone
        // cannot tell which axis holds colour.
        EXPECT_EQ(image->colour_axis, ColourAxis::first);
        EXPECT_EQ(image->data.depth(), CV_32F);
        std::vector<cv::Mat> channels;
        // The expected planes come from OpenCV's own split, independent of the code under test,
        // and are compared without tolerance.
        cv::split(interleaved, channels);
        for (int k = 0; k < 3; ++k) {
            cv::Mat expected;
            channels[k].convertTo(expected, CV_32F);
            EXPECT_EQ(cv::norm(arrays::plane(image->data, k), expected, cv::NORM_INF), 0) << k;
        }
    }
}

TEST(Standardize, ColourFirstKeepsItsShape) {
    const int sizes[] = {3, 4, 6};
    cv::Mat cube(3, sizes, CV_16U);
    // The planes hold 100, 200 and 300, so reading 300 at the last pixel of the last plane shows
    // that neither order nor extent changed.
    for (int k = 0; k < 3; ++k) arrays::plane(cube, k).setTo(100 * (k + 1));
    const ImagePtr image = image_of(cube, ColourAxis::first);
    Standardize().process_image(image);
    EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 4, 6)"));
    EXPECT_EQ(arrays::plane(image->data, 2).at<float>(3, 5), 300.0F);
}

TEST(Standardize, NothingGivesNothing) { EXPECT_FALSE(Standardize().process_image(ImagePtr{})); }
