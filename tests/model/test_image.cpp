/*
 * Pins down how an image record reads its pixel array: the stated colour axis, not a guess from
 * the sizes, decides which dimensions are rows, columns and colours. Tables of shapes drive the
 * geometry checks, and further tests cover moving the axis, cloning, comparing shapes, the text
 * form and usable exposures. Several of them depend on whether two arrays share one buffer, which
 * they test by writing through one and reading through the other, or by comparing data pointers.
 */
#include "model/array_utils.h"
#include "model/image.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace nightloom;

namespace {
// Fills the array with random values from 0 up to but not including 1000, so that misplaced pixels
// are likely to show in a comparison and a larger marker value cannot occur by chance.
cv::Mat array_of(std::vector<int> shape, int depth = CV_16U) {
    cv::Mat array = arrays::make(shape, depth);
    cv::randu(array, 0, 1000);
    return array;
}
}  // namespace

TEST(Image, GeometryAndKindTable) {
    constexpr auto none = ColourAxis::none, first = ColourAxis::first, last = ColourAxis::last;
    const struct {
        std::vector<int> shape;
        ColourAxis axis;
        const char* bayer;
        // Height comes first here, as in the array: {1080, 1920} means width 1920 and height 1080.
        std::vector<int> dimensions;
        int width, height;
        // A Bayer pattern matters only on a single plane: there it asks for debayering and rules
        // out black and white, while an array that already has colours ignores it.
        bool color, debayer, bw;
    } cases[] = {
        {{1080, 1920}, none, "", {1080, 1920}, 1920, 1080, false, false, true},
        {{1080, 1920}, none, "RGGB", {1080, 1920}, 1920, 1080, false, true, false},
        {{1920, 1080}, none, "", {1920, 1080}, 1080, 1920, false, false, true},  // portrait
        {{3, 1080, 1920}, first, "", {1080, 1920}, 1920, 1080, true, false, false},
        {{1080, 1920, 3}, last, "RGGB", {1080, 1920}, 1920, 1080, true, false, false},
        {{3, 1920, 1080}, first, "", {1920, 1080}, 1080, 1920, true, false, false},  // portrait
        // Both layouts fit: only the stated axis tells rows from colours.
        {{3, 4, 3}, first, "", {4, 3}, 3, 4, true, false, false},
        {{3, 4, 3}, last, "", {3, 4}, 4, 3, true, false, false},
    };
    for (const auto& c : cases) {
        Image image(array_of(c.shape), c.axis);
        image.bayer_pattern = QString::fromLatin1(c.bayer);
        SCOPED_TRACE(image.to_text().toStdString());
        EXPECT_EQ(image.dimensions(), c.dimensions);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.is_color(), c.color);
        EXPECT_EQ(image.needs_debayering(), c.debayer);
        EXPECT_EQ(image.is_bw(), c.bw);
    }
}

TEST(Image, ShapeThatContradictsTheColourAxisThrows) {
    const struct {
        std::vector<int> shape;
        ColourAxis axis;
    } cases[] = {
        {{3, 4, 5}, ColourAxis::none},   // a colour array left stated as a plane
        {{4, 5}, ColourAxis::first},     // a plane still stated as colour
        {{4, 5, 3}, ColourAxis::first},  // interleaved, stated planes first
        {{3, 4, 5}, ColourAxis::last},
    };
    for (const auto& c : cases) {
        // Construction accepts the contradiction; the exception comes only when the geometry is
        // asked for or the axis is moved.
        Image image(array_of(c.shape), c.axis);
        SCOPED_TRACE(image.to_text().toStdString());  // names the record without throwing
        EXPECT_THROW(image.is_color(), std::logic_error);
        EXPECT_THROW(image.dimensions(), std::logic_error);
        // Throws even in the row that already states the last axis, so the shape is checked before
        // the move can count as done.
        EXPECT_THROW(image.set_color_axis_as(ColourAxis::last), std::logic_error);
    }
}

TEST(Image, FreshRecordDefaults) {
    const Image image(array_of({4, 6}));
    EXPECT_EQ(image.exposure_time, -1);
    EXPECT_EQ(image.colour_axis, ColourAxis::none);
    EXPECT_FALSE(image.origin);
    EXPECT_EQ(image.origin_text(), QStringLiteral("UNDEFINED"));
    EXPECT_FALSE(image.destination);
    EXPECT_FALSE(image.ticket);
    EXPECT_TRUE(image.bayer_pattern.isEmpty());
}

TEST(Image, ColourAxisMovesKeepEveryPixel) {
    Image image(array_of({3, 4, 5}), ColourAxis::first);
    // A plain cv::Mat assignment would share the pixels, so a deep copy is needed as the
    // yardstick.
    const cv::Mat original = image.data.clone();
    image.set_color_axis_as(ColourAxis::last);
    EXPECT_EQ(image.colour_axis, ColourAxis::last);
    EXPECT_EQ(arrays::shape(image.data), (std::vector<int>{4, 5, 3}));
    // The same pixel in both layouts: row 2, column 3, colour 1 is (2, 3, 1) with colours last and
    // (1, 2, 3) with colours first.
    const int at_last[] = {2, 3, 1};
    const int at_first[] = {1, 2, 3};
    EXPECT_EQ(image.data.at<uint16_t>(at_last), original.at<uint16_t>(at_first));
    // This second header keeps the buffer alive, so an equal pointer below really means the same
    // buffer and not a new one at a reused address.
    const cv::Mat moved = image.data;
    image.set_color_axis_as(ColourAxis::last);
    EXPECT_EQ(image.data.data, moved.data);  // already there: nothing changes
    image.set_color_axis_as(ColourAxis::first);
    EXPECT_EQ(image.colour_axis, ColourAxis::first);
    // The infinity norm is the largest single difference, so 0 means that the round trip restored
    // each element.
    EXPECT_EQ(cv::norm(image.data, original, cv::NORM_INF), 0);
    EXPECT_THROW(image.set_color_axis_as(ColourAxis::none), std::logic_error);

    Image grey(array_of({4, 5}));
    const cv::Mat pixels = grey.data;
    // A plane has no colour axis to move, so the request leaves both the stated axis and the
    // buffer as they were.
    grey.set_color_axis_as(ColourAxis::first);
    EXPECT_EQ(grey.colour_axis, ColourAxis::none);
    EXPECT_EQ(grey.data.data, pixels.data);
}

TEST(Image, LightCloneSharesPixelsFullCloneCopies) {
    Image source(array_of({4, 6}));
    source.origin = QStringLiteral("FILE : /a.fits");
    auto light = source.clone(true);
    auto full = source.clone();
    // Only the pixels are shared: a new origin on the light clone must not reach the source.
    light->origin = QStringLiteral("Stacking result");
    EXPECT_EQ(source.origin, QStringLiteral("FILE : /a.fits"));
    EXPECT_EQ(full->origin, QStringLiteral("FILE : /a.fits"));
    // 4242 lies above the random range, so the full clone cannot hold it by coincidence.
    source.data.at<uint16_t>(0, 0) = 4242;
    EXPECT_EQ(light->data.at<uint16_t>(0, 0), 4242);
    EXPECT_NE(full->data.at<uint16_t>(0, 0), 4242);
}

TEST(Image, SameShapeComparesEverySize) {
    const Image a(array_of({3, 4, 3}), ColourAxis::first);
    // The element type plays no part: 16-bit integers and 32-bit floats of equal layout match.
    EXPECT_TRUE(a.is_same_shape_as(Image(array_of({3, 4, 3}, CV_32F), ColourAxis::first)));
    // Equal array sizes are not enough: read with colours first this is 4 rows by 3 columns, with
    // colours last 3 rows by 4 columns.
    EXPECT_FALSE(a.is_same_shape_as(Image(array_of({3, 4, 3}), ColourAxis::last)));
    // Equal picture sizes are not enough either: both are 4 by 3 in colour, but the arrays are
    // laid out differently.
    EXPECT_FALSE(a.is_same_shape_as(Image(array_of({4, 3, 3}), ColourAxis::last)));
    EXPECT_FALSE(a.is_same_shape_as(Image(array_of({4, 3}))));
}

TEST(Image, TextForm) {
    Image image(array_of({3, 10, 20}, CV_32F), ColourAxis::first);
    image.exposure_time = 2.5;
    const QString text = image.to_text();
    // The ID's value is not fixed, so the text is compared only before and after it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Image(ID=")));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral(", Color=True, Exp. t=2.5, Needs Debayer=False, Bayer Pattern=, Width=20, "
                                     "Height=10, Data shape=(3, 10, 20), Data type=float32, "
                                     "Origin=UNDEFINED, Destination=UNDEFINED)")))
        << text.toStdString();
}

TEST(ArrayUtils, ViewsShareAndNamesMatchNumpy) {
    cv::Mat colour_first = array_of({3, 4, 5});
    // The plane is a view, so the 7 written at its row 2, column 3 must appear in the parent at
    // (1, 2, 3).
    cv::Mat green = arrays::plane(colour_first, 1);
    green.at<uint16_t>(2, 3) = 7;
    const int index[] = {1, 2, 3};
    EXPECT_EQ(colour_first.at<uint16_t>(index), 7);
    // Two steps: the colours move to the last dimension, giving (4, 5, 3), then that dimension
    // becomes the channels of a 4 by 5 matrix, where the 7 is channel 1 of pixel (2, 3).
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
        // Zero is a known exposure and differs from no value; the usable range includes both ends,
        // so 86400 passes and 86401 does not.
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
