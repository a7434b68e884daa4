// Inputs that cannot be registered: each fails with its own error, checked in a fixed order
// (source input, target input, source star count, target star count, consensus).
#include "star_field.h"

#include <stelmatch/stelmatch.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

namespace stelmatch {
namespace {

using testing::Star;

// The rectangles given to random_stars and the view of the sky repeat this size as plain numbers,
// so a change here has to be made there too.
const cv::Size FRAME(600, 400);

// These texts are compared whole with what(), so a changed word or full stop in the library's
// messages fails the cases below.
const std::string SOURCE_INPUT = "Input type for source not supported.";
const std::string TARGET_INPUT = "Input type for target not supported.";
const std::string SOURCE_FEW = "Reference stars in source image are less than the minimum value (3).";
const std::string TARGET_FEW = "Reference stars in target image are less than the minimum value (3).";
const std::string MAX_ITER = "Max iterations exceeded while trying to find acceptable transformation.";

// The one seed sets both the star positions and the rendering, so field(1) and field(2) are
// different skies while two calls of field(1) ask for the same one.
cv::Mat field(std::uint64_t seed) {
    return testing::render(FRAME, testing::random_stars(120, cv::Rect2d(0, 0, 600, 400), seed), {.seed = seed});
}

// One star short of the minimum of three: the image passes the input check and is stopped by the
// star count.
cv::Mat two_stars() { return testing::render(FRAME, {Star{{100, 100}, 1e5}, Star{{400, 250}, 1e5}}); }

cv::Mat empty_sky() { return testing::render(FRAME, {}); }

// Calls find_transform and returns the text of the error it throws (nothing when it returns).
std::string error_of(const StarField& source, const StarField& target) {
    // Only Error is caught. An exception of another type escapes to the test framework and fails
    // the test instead of being taken for an expected message.
    try {
        find_transform(source, target, 1);
    } catch (const Error& error) {
        return error.what();
    }
    // The empty text stands for success, and UsesOnlyTheFirstFiftyPositions compares against it.
    return {};
}

// The inputs are functions, not images, so a field is rendered when its own test runs and not when
// the suite is registered.
struct Case {
    std::string name;
    std::function<StarField()> source;
    std::function<StarField()> target;
    std::string error;
};

class FindTransformFails : public ::testing::TestWithParam<Case> {};

TEST_P(FindTransformFails, WithTheFirstErrorInOrder) {
    EXPECT_EQ(error_of(GetParam().source(), GetParam().target()), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FindTransformFails,
    ::testing::Values(
        Case{"empty_source_before_empty_target", [] { return cv::Mat(); }, [] { return cv::Mat(); }, SOURCE_INPUT},
        Case{"colour_source", [] { return cv::Mat(FRAME, CV_32FC3, cv::Scalar::all(1)); }, [] { return field(1); },
             SOURCE_INPUT},
        Case{"three_dimensional_source",
             [] {
                 // One channel of 32-bit floats like an ordinary frame, so the third dimension
                 // alone is what makes this input unsupported.
                 return cv::Mat(std::vector<int>{3, 40, 60}, CV_32F, cv::Scalar(1));
             },
             [] { return field(1); }, SOURCE_INPUT},
        Case{"non_finite_position",
             [] {
                 // Three positions would satisfy the count, so the error can come only from the
                 // NaN. It is reported as an unsupported input, not as too few stars.
                 return ControlPoints{{1, 2}, {NAN, 4}, {5, 9}};
             },
             [] { return field(1); }, SOURCE_INPUT},
        Case{"target_input_before_source_count", [] { return two_stars(); }, [] { return cv::Mat(); }, TARGET_INPUT},
        Case{"source_count_before_target_count", [] { return two_stars(); }, [] { return two_stars(); }, SOURCE_FEW},
        Case{"no_stars_at_all", [] { return empty_sky(); }, [] { return field(1); }, SOURCE_FEW},
        Case{"target_with_two_stars", [] { return field(1); }, [] { return two_stars(); }, TARGET_FEW},
        Case{"two_positions",
             [] {
                 // Finite positions are a supported input, so this list gets past the input check
                 // and fails on its length of two.
                 return ControlPoints{{1, 2}, {30, 4}};
             },
             [] { return field(1); }, SOURCE_FEW},
        Case{"all_nan_source",
             [] { return cv::Mat(FRAME, CV_32F, cv::Scalar(std::numeric_limits<float>::quiet_NaN())); },
             [] { return field(1); }, SOURCE_FEW},
        Case{"foreign_field", [] { return field(1); }, [] { return field(2); }, MAX_ITER},
        // Three stars pass the count but can never gather a consensus of several triangles.
        Case{"three_positions",
             [] {
                 // Both lists are the same and the identity would fit them exactly, yet three
                 // points form a single triangle, which is too little support.
                 return ControlPoints{{0, 0}, {30, 4}, {7, 50}};
             },
             [] {
                 return ControlPoints{{0, 0}, {30, 4}, {7, 50}};
             },
             MAX_ITER},
        // Sides that overflow give no triangle at all.
        Case{"overflowing_positions",
             [] {
                 // 1e308 is still finite, so the lists pass the input check, but its square is far
                 // beyond the largest double, about 1.8e308.
                 return ControlPoints{{0, 0}, {1e308, 0}, {0, 1e308}, {-1e308, 5}};
             },
             [] {
                 return ControlPoints{{0, 0}, {1e308, 0}, {0, 1e308}, {-1e308, 5}};
             },
             MAX_ITER},
        // Triangles of different shapes: not a single candidate match.
        Case{"no_alike_triangles",
             [] {
                 // The sides are 10, 9.43 and 9.43, so longest to middle is 1.06 and middle to
                 // shortest is 1.
                 return ControlPoints{{0, 0}, {10, 0}, {5, 8}};
             },
             [] {
                 // The sides are 50, 49.09 and 3.16. Middle to shortest is about 15.5 against 1 in
                 // the source, far too different to pair the two triangles.
                 return ControlPoints{{0, 0}, {50, 0}, {1, 3}};
             },
             MAX_ITER}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FindTransform, ThrowsTypedErrorsNamingTheSide) {
    EXPECT_THROW(find_transform(cv::Mat(), field(1)), InputTypeError);
    try {
        // A try block is used here because the side has to be read from the caught error, which
        // EXPECT_THROW does not hand over.
        find_transform(field(1), two_stars());
        FAIL() << "no error";
    } catch (const TooFewStarsError& error) {
        EXPECT_EQ(error.side(), Side::target);
    }
    EXPECT_THROW(find_transform(field(1), field(3)), MaxIterError);
}

TEST(FindTransform, UsesOnlyTheFirstFiftyPositions) {
    // Only positions past the fiftieth are shared by both lists.
    ControlPoints source;
    ControlPoints target;
    // These 50 stars have no partner in the target and fill all the places that count in the
    // source.
    for (const Star& star : testing::random_stars(50, cv::Rect2d(0, 0, 600, 400), 20)) {
        source.push_back(star.position);
    }
    for (const Star& star : testing::random_stars(30, cv::Rect2d(0, 0, 600, 400), 21)) {
        source.push_back(star.position);
        target.push_back(star.position + cv::Point2d(3, 4));
    }
    // The 30 shared stars sit at indices 50 to 79 of the source, so none of them takes part and no
    // consensus is found.
    EXPECT_EQ(error_of(source, target), MAX_ITER);
    // The same shared stars in the first fifty register.
    std::rotate(source.begin(), source.begin() + 50, source.end());
    // After the rotation the shared stars are at indices 0 to 29, followed by 20 strangers within
    // the limit, and the shift of (3, 4) is found despite those.
    EXPECT_EQ(error_of(source, target), "");
}

TEST(FindTransform, SaturatedBlobFailsCleanly) {
    // The extractor cuts the flat top into a few pieces, which form no pattern of the field.
    cv::Mat blob = empty_sky();
    // With a radius of 120 around (300, 200) the disc lies wholly inside the frame, so its full
    // outline is visible.
    cv::circle(blob, {300, 200}, 120, cv::Scalar(65535), cv::FILLED);
    EXPECT_EQ(error_of(blob, field(1)), MAX_ITER);
    EXPECT_EQ(error_of(field(1), blob), MAX_ITER);
}

TEST(FindTransform, TinyAndDegenerateImagesFailCleanly) {
    for (const cv::Mat& image : {cv::Mat(1, 1, CV_32F, cv::Scalar(5)), cv::Mat(1, 1000, CV_8U, cv::Scalar(3)),
                                 cv::Mat(2, 2, CV_64F, cv::Scalar(0)), cv::Mat(FRAME, CV_16U, cv::Scalar(0))}) {
        // The images differ in size and depth and may be stopped by different checks, so any error
        // derived from Error is accepted.
        EXPECT_THROW(find_transform(image, field(1)), Error);
    }
}

}  // namespace
}  // namespace stelmatch
