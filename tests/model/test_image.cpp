#include "model/array_utils.h"
#include "model/image.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace nightloom;

namespace {
cv::Mat array_of(std::vector<int> shape, int depth = CV_16U) {
    cv::Mat array = arrays::make(shape, depth);
    cv::randu(array, 0, 1000);
    return array;
}
}  // namespace

TEST(Image, GeometryAndKindTable) {
    const struct {
        std::vector<int> shape;
        const char* bayer;
        std::vector<int> dimensions;
        int width, height;
        bool color, debayer, bw;
    } cases[] = {
        {{1080, 1920}, "", {1080, 1920}, 1920, 1080, false, false, true},
        {{1080, 1920}, "RGGB", {1080, 1920}, 1920, 1080, false, true, false},
        {{1920, 1080}, "", {1920, 1080}, 1080, 1920, false, false, true},  // portrait
        {{3, 1080, 1920}, "", {1080, 1920}, 1920, 1080, true, false, false},
        {{1080, 1920, 3}, "RGGB", {1080, 1920}, 1920, 1080, true, false, false},
        {{3, 1920, 1080}, "", {1920, 1080}, 1080, 1920, true, false, false},  // portrait
    };
    for (const auto& c : cases) {
        Image image(array_of(c.shape));
        image.bayer_pattern = QString::fromLatin1(c.bayer);
        EXPECT_EQ(image.dimensions(), c.dimensions);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.is_color(), c.color);
        EXPECT_EQ(image.needs_debayering(), c.debayer);
        EXPECT_EQ(image.is_bw(), c.bw);
    }
}

TEST(Image, FreshRecordDefaults) {
    const Image image(array_of({4, 6}));
    EXPECT_EQ(image.exposure_time, -1);
    EXPECT_EQ(image.origin, QStringLiteral("UNDEFINED"));
    EXPECT_FALSE(image.destination);
    EXPECT_FALSE(image.ticket);
    EXPECT_TRUE(image.bayer_pattern.isEmpty());
}

TEST(Image, ColourAxisMovesKeepEveryPixel) {
    Image image(array_of({3, 4, 5}));
    const cv::Mat original = image.data.clone();
    image.set_color_axis_as(2);
    EXPECT_EQ(arrays::shape(image.data), (std::vector<int>{4, 5, 3}));
    const int at_last[] = {2, 3, 1};
    const int at_first[] = {1, 2, 3};
    EXPECT_EQ(image.data.at<uint16_t>(at_last), original.at<uint16_t>(at_first));
    const cv::Mat moved = image.data;
    image.set_color_axis_as(2);
    EXPECT_EQ(image.data.data, moved.data);  // already there: nothing changes
    image.set_color_axis_as(0);
    EXPECT_EQ(cv::norm(image.data, original, cv::NORM_INF), 0);
    image.set_color_axis_as(1);
    EXPECT_EQ(arrays::shape(image.data), (std::vector<int>{4, 3, 5}));
    const int at_middle[] = {2, 1, 3};
    EXPECT_EQ(image.data.at<uint16_t>(at_middle), original.at<uint16_t>(at_first));
}

TEST(Image, LightCloneSharesPixelsFullCloneCopies) {
    Image source(array_of({4, 6}));
    source.origin = QStringLiteral("FILE : /a.fits");
    auto light = source.clone(true);
    auto full = source.clone();
    light->origin = QStringLiteral("Stacking result");
    EXPECT_EQ(source.origin, QStringLiteral("FILE : /a.fits"));
    EXPECT_EQ(full->origin, QStringLiteral("FILE : /a.fits"));
    source.data.at<uint16_t>(0, 0) = 4242;
    EXPECT_EQ(light->data.at<uint16_t>(0, 0), 4242);
    EXPECT_NE(full->data.at<uint16_t>(0, 0), 4242);
}

TEST(Image, SameShapeComparesEverySize) {
    const Image a(array_of({3, 4, 5}));
    EXPECT_TRUE(a.is_same_shape_as(Image(array_of({3, 4, 5}, CV_32F))));
    EXPECT_FALSE(a.is_same_shape_as(Image(array_of({4, 5, 3}))));
    EXPECT_FALSE(a.is_same_shape_as(Image(array_of({4, 5}))));
}

TEST(Image, TextForm) {
    Image image(array_of({3, 10, 20}, CV_32F));
    image.exposure_time = 2.5;
    const QString text = image.to_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Image(ID=")));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(", Color=True, Exp. t=2.5, Needs Debayer=False, Bayer Pattern=, Width=20, "
                                     "Height=10, Data shape=(3, 10, 20), Data type=float32, "
                                     "Origin=UNDEFINED, Destination=UNDEFINED)")))
        << text.toStdString();
}

TEST(ArrayUtils, ViewsShareAndNamesMatchNumpy) {
    cv::Mat colour_first = array_of({3, 4, 5});
    cv::Mat green = arrays::plane(colour_first, 1);
    green.at<uint16_t>(2, 3) = 7;
    const int index[] = {1, 2, 3};
    EXPECT_EQ(colour_first.at<uint16_t>(index), 7);
    const cv::Mat interleaved = arrays::as_interleaved(arrays::colour_first_to_last(colour_first));
    EXPECT_EQ(interleaved.channels(), 3);
    EXPECT_EQ(interleaved.at<cv::Vec3w>(2, 3)[1], 7);
    EXPECT_EQ(arrays::shape_text(colour_first), QStringLiteral("(3, 4, 5)"));
    EXPECT_EQ(arrays::dtype_name(CV_16U), QStringLiteral("uint16"));
    EXPECT_EQ(arrays::dtype_name(CV_32F), QStringLiteral("float32"));
}

// Damaged headers give exposures that must count as unknown, in the session total and in the
// stack's own record alike.
TEST(Image, OnlyPlausibleExposureTimesAreUsable) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double exposure;
        std::optional<double> usable;
    } cases[] = {{Image::UNDEF_EXP_TIME, std::nullopt},
                 {nan, std::nullopt},
                 {inf, std::nullopt},
                 {-5, std::nullopt},
                 {0, 0.0},
                 {30, 30.0},
                 {86400, 86400.0},
                 {86401, std::nullopt},
                 {1e12, std::nullopt}};
    for (const auto& [exposure, usable] : cases) {
        Image image;
        image.exposure_time = exposure;
        EXPECT_EQ(image.usable_exposure_time(), usable) << exposure;
    }
}
