// Warping: geometry of the inverse map, the median fill, the output's shape and scale.
#include <stelmatch/stelmatch.h>
#include "stelmatch/bounded_warp.h"
#include "stelmatch/cubic_warp.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>
#include <string>

namespace stelmatch {
namespace {

// Smooth but irregular values, 0 to about 1000.
cv::Mat pattern(cv::Size size) {
    cv::Mat image(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            image.at<float>(y, x) =
                static_cast<float>(500 + 300 * std::sin(x * 0.21) + 200 * std::cos(y * 0.13 + x * 0.05));
        }
    }
    return image;
}

double median_of(const cv::Mat& image) {
    std::vector<float> values(image.begin<float>(), image.end<float>());
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

TEST(ApplyTransform, IntegerShiftMovesPixelsAndFillsWithTheMedian) {
    const cv::Mat source = pattern({64, 48});
    const cv::Mat warped = apply_transform(SimilarityTransform(1.0, 0.0, {12, -7}), source, cv::Size(70, 40));
    ASSERT_EQ(warped.size(), cv::Size(70, 40));
    ASSERT_EQ(warped.type(), CV_32F);
    const double fill = median_of(source);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 70; ++x) {
            const int sx = x - 12;
            const int sy = y + 7;
            // Bicubic taps reach two pixels: far from the edges the source comes through
            // unchanged, far outside only the fill remains.
            if (sx >= 2 && sx < 62 && sy >= 2 && sy < 46) {
                EXPECT_NEAR(warped.at<float>(y, x), source.at<float>(sy, sx), 1e-3);
            } else if (sx < -2 || sx > 65 || sy > 49) {
                EXPECT_NEAR(warped.at<float>(y, x), fill, 1e-3);
            }
        }
    }
}

// The library's own kernel against warpAffine, bit for bit, with each vector unit this processor
// has: a drift with the session's small rotation (taps side by side), a rotation near the
// kernel's limit (groups straddling source rows) and a shift leaving the frame, on noisy stars
// in 16-bit levels with edges on every side.
TEST(CubicWarpKernel, MatchesWarpAffineExactly) {
    cv::Mat source(301, 517, CV_32F);
    cv::randn(source, 1200, 40);
    for (int star = 0; star < 60; ++star)
        cv::circle(source, {(star * 97) % 517, (star * 61) % 301}, 2, cv::Scalar(60000), cv::FILLED);
    const struct {
        const char* name;
        SimilarityTransform transform;
    } cases[] = {
        {"drift and a small rotation", SimilarityTransform(1.0, 0.008, {3.7, -2.2})},
        {"rotation near the limit", SimilarityTransform(1.001, 0.045, {-6.1, 9.4})},
        {"shift leaving the frame", SimilarityTransform(0.999, -0.01, {-250.3, 120.8})},
    };
    std::vector<detail::VectorUnit> units{detail::VectorUnit::none, detail::VectorUnit::portable};
    if (detail::best_vector_unit() != detail::VectorUnit::portable) units.push_back(detail::best_vector_unit());
    const float fill = 1234.5F;
    for (const auto& [name, transform] : cases) {
        const cv::Matx33d inverse = transform.inverse().params();
        const cv::Matx23d map(inverse(0, 0), inverse(0, 1), inverse(0, 2), inverse(1, 0), inverse(1, 1), inverse(1, 2));
        ASSERT_TRUE(detail::suits_cubic_kernel(source, map)) << name;
        cv::Mat expected;
        cv::warpAffine(source, expected, map, {530, 290}, cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(fill));
        for (const detail::VectorUnit unit : units) {
            cv::Mat warped(290, 530, CV_32F);
            detail::warp_cubic(source, warped, map, fill, unit);
            EXPECT_EQ(cv::norm(warped, expected, cv::NORM_INF), 0.0)
                << name << ", vector unit " << static_cast<int>(unit);
        }
    }
}

struct NamedTransform {
    const char* name;
    SimilarityTransform transform;
};

// The light above a sky of 1000 in the 9x9 pixels round a position, and its centroid; nothing
// for a box that leaves the image.
std::pair<double, cv::Point2d> light_around(const cv::Mat& image, const cv::Point2d& at) {
    const cv::Rect box(cvRound(at.x) - 4, cvRound(at.y) - 4, 9, 9);
    if ((box & cv::Rect(0, 0, image.cols, image.rows)) != box) return {0.0, {}};
    double light = 0.0;
    cv::Point2d moment;
    for (int y = box.y; y < box.br().y; ++y) {
        for (int x = box.x; x < box.br().x; ++x) {
            const double above = image.at<float>(y, x) - 1000;
            light += above;
            moment += above * cv::Point2d(x, y);
        }
    }
    return {light, moment / light};
}

// Sharp stars (FWHM about 1.2 px, which a bicubic kernel rings beside) on a noisy sky, warped by
// the sub-pixel shifts and small turns of a session: no value falls below the source's lowest,
// every star keeps its light and each star lands where the transformation puts it. Left and
// right of the source columns' multiple of four, so both the vector groups and single pixels
// are checked, and a turn that puts a group's taps on different source rows.
TEST(BoundedWarp, SharpStarsNeitherRingNorGainOrLoseLight) {
    constexpr int COLS = 203;
    constexpr int ROWS = 150;
    cv::Mat source(ROWS, COLS, CV_32F);
    cv::randn(source, 1000, 15);
    std::vector<cv::Point2d> stars;
    for (int star = 0; star < 40; ++star) {
        const cv::Point2d at(12.3 + (star * 37) % 178 + 0.17 * star, 11.6 + (star * 23) % 126 + 0.29 * star);
        stars.push_back(at);
        for (int y = 0; y < ROWS; ++y) {
            for (int x = 0; x < COLS; ++x) {
                const double r2 = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
                source.at<float>(y, x) += static_cast<float>(40000 * std::exp(-r2 / (2 * 0.5 * 0.5)));
            }
        }
    }
    double source_low = 0.0;
    cv::minMaxLoc(source, &source_low);
    const NamedTransform cases[] = {
        {"half a pixel both ways", SimilarityTransform(1.0, 0.0, {0.5, -0.5})},
        {"a quarter and three quarters", SimilarityTransform(1.0, 0.0, {-3.25, 2.75})},
        {"drift and a small turn", SimilarityTransform(1.0, 0.008, {1.37, -0.61})},
        {"a turn of three degrees", SimilarityTransform(1.0, 0.05, {-2.1, 1.4})},
    };
    for (const auto& [name, transform] : cases) {
        const cv::Mat warped = apply_transform(transform, source, source.size(), {WarpKernel::bounded});
        double low = 0.0;
        cv::minMaxLoc(warped, &low);
        EXPECT_GE(low, source_low) << name;
        for (const cv::Point2d& star : stars) {
            const cv::Point2d to = transform(star);
            const auto [before, where_before] = light_around(source, star);
            const auto [after, where_after] = light_around(warped, to);
            if (before == 0.0 || after == 0.0) continue;  // too near an edge
            EXPECT_NEAR(after, before, 0.01 * before) << name << " star at " << star;
            EXPECT_LT(cv::norm(where_after - transform(where_before)), 0.05) << name << " star at " << star;
        }
    }
}

// The kernel's vector paths against its pixel-by-pixel one, bit for bit: a drift with the
// session's small rotation (taps side by side), a turn that puts a group's taps on different
// source rows, a quarter turn (too many source rows per strip for slopes worked out ahead) and
// a shift leaving the frame, on noisy stars with edges on every side.
TEST(BoundedWarpKernel, EveryVectorUnitGivesThePixelByPixelValues) {
    cv::Mat source(301, 517, CV_32F);
    cv::randn(source, 1200, 40);
    for (int star = 0; star < 60; ++star)
        cv::circle(source, {(star * 97) % 517, (star * 61) % 301}, 2, cv::Scalar(60000), cv::FILLED);
    const NamedTransform cases[] = {
        {"drift and a small rotation", SimilarityTransform(1.0, 0.008, {3.7, -2.2})},
        {"a turn of ten degrees", SimilarityTransform(1.001, 0.17, {-6.1, 9.4})},
        {"a quarter turn", SimilarityTransform(1.0, CV_PI / 2, {415.2, -112.7})},
        {"shift leaving the frame", SimilarityTransform(0.999, -0.01, {-250.3, 120.8})},
    };
    std::vector<detail::VectorUnit> units{detail::VectorUnit::portable};
    if (detail::best_vector_unit() != detail::VectorUnit::portable) units.push_back(detail::best_vector_unit());
    for (const auto& [name, transform] : cases) {
        const cv::Matx33d inverse = transform.inverse().params();
        const cv::Matx23d map(inverse(0, 0), inverse(0, 1), inverse(0, 2), inverse(1, 0), inverse(1, 1), inverse(1, 2));
        ASSERT_TRUE(detail::suits_bounded_kernel(source, map)) << name;
        cv::Mat expected(290, 530, CV_32F);
        detail::warp_bounded(source, expected, map, 1234.5, detail::VectorUnit::none);
        const detail::KernelColumns columns(map, expected.cols);
        for (const detail::VectorUnit unit : units) {
            cv::Mat warped(290, 530, CV_32F);
            detail::warp_bounded(source, warped, map, 1234.5, unit);
            EXPECT_EQ(cv::norm(warped, expected, cv::NORM_INF), 0.0)
                << name << ", vector unit " << static_cast<int>(unit);
            // Strips of 8 rows, as a warp straight into a running mean asks for: a turn then
            // spreads each over more source rows than slopes are worked out ahead for.
            for (int start = 0; start < warped.rows; start += 8) {
                const cv::Range rows(start, std::min(warped.rows, start + 8));
                cv::Mat strip = warped.rowRange(rows);
                detail::warp_bounded_rows(source, strip, map, columns, 1234.5, rows, unit);
            }
            EXPECT_EQ(cv::norm(warped, expected, cv::NORM_INF), 0.0)
                << name << " in strips, vector unit " << static_cast<int>(unit);
        }
    }
}

// A smooth field is carried to where the transformation puts it, to second order.
TEST(BoundedWarp, SmoothFieldMovesWithTheTransformation) {
    const cv::Mat source = pattern({120, 90});
    const SimilarityTransform transform(1.0, 0.03, {2.37, -1.62});
    const cv::Mat warped = apply_transform(transform, source, source.size(), {WarpKernel::bounded});
    const SimilarityTransform back = transform.inverse();
    for (int y = 6; y < 84; ++y) {
        for (int x = 6; x < 114; ++x) {
            const cv::Point2d from = back(cv::Point2d(x, y));
            const double expected = 500 + 300 * std::sin(from.x * 0.21) + 200 * std::cos(from.y * 0.13 + from.x * 0.05);
            EXPECT_NEAR(warped.at<float>(y, x), expected, 2.0) << x << ", " << y;
        }
    }
}

// Strips of a warp are the rows of the whole warp, and each reads only the source rows it names:
// every other row is spoilt before a strip is warped. Cases, with each kernel: the cubic
// kernel's near shift, a turn that only warpAffine or the bounded kernel takes, and a shift that
// leaves strips with no source at all.
TEST(StripWarp, StripsAreTheWholeWarpsRowsAndReadOnlyTheRowsTheyName) {
    cv::Mat source(90, 120, CV_32F);
    cv::randn(source, 1000, 50);
    const struct {
        const char* name;
        SimilarityTransform transform;
    } cases[] = {
        {"near shift", SimilarityTransform(1.0, 0.01, {2.6, -13.3})},
        {"turn", SimilarityTransform(1.0, 0.6, {30.2, -20.7})},
        {"beyond the edge", SimilarityTransform(1.0, 0.0, {0.4, 70.5})},
    };
    const cv::Size target(110, 95);
    for (const auto& [name, transform] : cases) {
        for (const WarpKernel kernel : {WarpKernel::cubic, WarpKernel::bounded}) {
            SCOPED_TRACE(std::string(name) + (kernel == WarpKernel::bounded ? ", bounded" : ", cubic"));
            const cv::Mat whole = apply_transform(transform, source, target, {kernel});
            cv::Mat spoilt = source.clone();
            const StripWarp warp(transform, spoilt, target, {kernel});
            for (int start = 0; start < target.height; start += 7) {
                const cv::Range rows(start, std::min(target.height, start + 7));
                const cv::Range read = warp.source_rows(rows);
                ASSERT_LE(0, read.start);
                ASSERT_LE(read.end, source.rows);
                source.copyTo(spoilt);
                spoilt.rowRange(0, read.start).setTo(std::numeric_limits<float>::quiet_NaN());
                spoilt.rowRange(read.end, source.rows).setTo(std::numeric_limits<float>::quiet_NaN());
                cv::Mat strip;
                warp.warp_rows(rows, strip);
                ASSERT_EQ(strip.size(), cv::Size(target.width, rows.size()));
                EXPECT_LE(cv::norm(strip, whole.rowRange(rows), cv::NORM_INF), 1e-3) << "rows from " << start;
            }
        }
    }
}

TEST(ApplyTransform, QuarterTurnCarriesEachPixelToItsImage) {
    const cv::Mat source = pattern({50, 30});
    const SimilarityTransform turn(1.0, CV_PI / 2, {40, 3});  // (x, y) -> (40 - y, x + 3)
    const cv::Mat warped = apply_transform(turn, source, source);
    for (int y = 3; y < 27; ++y) {
        for (int x = 3; x < 27; ++x) {
            const cv::Point2d to = turn(cv::Point2d(x, y));
            EXPECT_NEAR(warped.at<float>(cvRound(to.y), cvRound(to.x)), source.at<float>(y, x), 1e-2);
        }
    }
}

TEST(ApplyTransform, AllEqualSourceStaysAllEqual) {
    const cv::Mat source(30, 40, CV_16U, cv::Scalar(1234));
    const cv::Mat warped =
        apply_transform(SimilarityTransform(1.02, 0.7, {-9.3, 14.1}), source, cv::Mat(25, 33, CV_8U));
    ASSERT_EQ(warped.size(), cv::Size(33, 25));
    double low = 0.0;
    double high = 0.0;
    cv::minMaxLoc(warped, &low, &high);
    EXPECT_FLOAT_EQ(static_cast<float>(low), 1234.0F);
    EXPECT_FLOAT_EQ(static_cast<float>(high), 1234.0F);
}

TEST(ApplyTransform, KeepsTheSourceScaleWithoutClipping) {
    cv::Mat source(20, 20, CV_8U, cv::Scalar(0));
    source.at<std::uint8_t>(10, 10) = 255;
    const cv::Mat warped = apply_transform(SimilarityTransform(1.0, 0.0, {0.5, 0.0}), source, source);
    ASSERT_EQ(warped.depth(), CV_32F);
    double low = 0.0;
    double high = 0.0;
    cv::minMaxLoc(warped, &low, &high);
    EXPECT_LT(low, -1.0);  // the bicubic kernel's negative lobes around the spike
    EXPECT_GT(high, 100.0);
    EXPECT_LT(high, 255.0);
}

TEST(BoundedWarp, KeepsTheSourceScaleAndNothingFallsBelowItsZero) {
    cv::Mat source(20, 20, CV_8U, cv::Scalar(0));
    source.at<std::uint8_t>(10, 10) = 255;
    const cv::Mat warped =
        apply_transform(SimilarityTransform(1.0, 0.0, {0.5, 0.0}), source, source, {WarpKernel::bounded});
    ASSERT_EQ(warped.depth(), CV_32F);
    // Halved between two pixels: on the source's own scale, nothing below its zero.
    EXPECT_FLOAT_EQ(warped.at<float>(10, 10), 127.5F);
    EXPECT_FLOAT_EQ(warped.at<float>(10, 11), 127.5F);
    EXPECT_FLOAT_EQ(static_cast<float>(cv::sum(warped)[0]), 255.0F);
    double low = 0.0;
    cv::minMaxLoc(warped, &low);
    EXPECT_EQ(low, 0.0);
}

TEST(ApplyTransform, DoubleSourceStaysDouble) {
    cv::Mat source;
    pattern({16, 12}).convertTo(source, CV_64F);
    for (const WarpKernel kernel : {WarpKernel::cubic, WarpKernel::bounded}) {
        const cv::Mat warped = apply_transform(SimilarityTransform(), source, source, {kernel});
        ASSERT_EQ(warped.type(), CV_64F);
        EXPECT_LT(cv::norm(warped, source, cv::NORM_INF), 1e-9);
    }
}

TEST(ApplyTransform, FillIgnoresNonFinitePixels) {
    cv::Mat source(10, 10, CV_32F, cv::Scalar(7));
    source.rowRange(0, 4).setTo(std::numeric_limits<float>::quiet_NaN());
    source.at<float>(9, 9) = std::numeric_limits<float>::infinity();
    const cv::Mat warped = apply_transform(SimilarityTransform(1.0, 0.0, {-50, 0}), source, cv::Size(10, 10));
    EXPECT_EQ(cv::countNonZero(warped == 7.0F), 100);
}

TEST(ApplyTransform, RejectsUnusableArrays) {
    EXPECT_THROW(apply_transform(SimilarityTransform(), cv::Mat(), cv::Size(5, 5)), InputTypeError);
    EXPECT_THROW(apply_transform(SimilarityTransform(), cv::Mat(5, 5, CV_32FC3), cv::Size(5, 5)), InputTypeError);
    EXPECT_THROW(apply_transform(SimilarityTransform(), cv::Mat(5, 5, CV_32F), cv::Size(0, 5)), InputTypeError);
}

}  // namespace
}  // namespace stelmatch
