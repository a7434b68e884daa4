// The central view's zoom, the histogram drawing and the default-remembering slider.

#include "model/data.h"
#include "ui/widgets/histogram_view.h"
#include "ui/widgets/image_view.h"
#include "ui/widgets/slider.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

// The picture view, the histogram and the slider are driven here with real Qt events and checked
// by their transform, pixels or value. ImageViewTest shows a small view on a scene with one 1000 x
// 500 picture, and its tests read the zoom from the view's transform. HistogramViewTest works
// through shared state: a test publishes a container in DYNAMIC_DATA, then grabs a newly built
// view that draws from it. Publishing therefore comes before painting, and the container is
// removed after each test so that the next one starts without data.
class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(220, 220);
        view.setScene(&scene);
        item = scene.addPixmap(QPixmap(1000, 500));
        view.show();
        // A failed assertion here also keeps the test body from running, so the tests can rely on
        // a view that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Sends the event straight to the viewport and returns once it is handled, so the new scale
    // can be read at once. The delta is passed as the angle delta; the pixel delta stays null.
    void wheel(QPoint delta) {
        const QPointF centre = view.viewport()->rect().center();
        QWheelEvent event(centre, view.viewport()->mapToGlobal(centre), {}, delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    double scale() const { return view.transform().m11(); }

    QGraphicsScene scene;
    ImageView view;
    QGraphicsPixmapItem* item = nullptr;
};

TEST_F(ImageViewTest, WheelZoomsOneStepPerEventWhateverTheDelta) {
    // Just the sign of the vertical delta counts. Zero is treated like a downward turn, which is
    // why a horizontal wheel and an empty event zoom out.
    const struct {
        QPoint delta;
        double factor;
    } cases[] = {
        {{0, 120}, 1.1},       // up
        {{0, 960}, 1.1},       // a big move is still one step
        {{0, -120}, 1 / 1.1},  // down
        {{120, 0}, 1 / 1.1},   // horizontal wheel
        {{0, 0}, 1 / 1.1},
    };
    for (const auto& c : cases) {
        // Zoom steps multiply, so each case has to start again from scale 1.
        view.reset_zoom();
        wheel(c.delta);
        EXPECT_NEAR(scale(), c.factor, 1e-12) << c.delta.x() << "," << c.delta.y();
        EXPECT_DOUBLE_EQ(view.transform().m22(), view.transform().m11());
    }
}

TEST_F(ImageViewTest, MenuZoomsMultiplyAndRightClickResets) {
    view.zoom_in();
    view.zoom_in();
    view.zoom_out();
    // Two steps in and one out leave 1.1 * 1.1 / 1.1 = 1.1, apart from floating-point rounding.
    EXPECT_NEAR(scale(), 1.1, 1e-12);
    QTest::mouseClick(view.viewport(), Qt::RightButton);
    EXPECT_TRUE(view.transform().isIdentity());
}

TEST_F(ImageViewTest, DoubleClickFitsThePictureKeepingItsShape) {
    QTest::mouseDClick(view.viewport(), Qt::LeftButton);
    const QRectF shown = view.mapFromScene(item->sceneBoundingRect()).boundingRect();
    EXPECT_DOUBLE_EQ(view.transform().m11(), view.transform().m22());
    // The wide picture spans the viewport's width (fitInView leaves a small margin).
    EXPECT_NEAR(shown.width(), view.viewport()->width(), 6);
    // The 1000 x 500 picture is twice as wide as high; the tolerance covers the rounding to whole
    // viewport pixels.
    EXPECT_NEAR(shown.height(), shown.width() / 2, 2);
}

TEST_F(ImageViewTest, LooksAsTheWindowNeedsIt) {
    EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_EQ(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
    EXPECT_EQ(view.backgroundBrush().color(), QColor(0x22, 0x22, 0x22));
}

// Histogram pictures are read back from a 100 x 50 widget; each bin is one column.
class HistogramViewTest : public ::testing::Test {
protected:
    static constexpr int W = 100;
    static constexpr int H = 50;

    void TearDown() override { DYNAMIC_DATA.set_histogram_container(nullptr); }

    // Takes the histograms by value so that they can be moved into the container. The largest bin
    // of all channels becomes the global maximum, the common scale for the curves.
    static void publish(std::vector<std::vector<int>> histograms) {
        auto container = std::make_shared<HistogramContainer>();
        long long maximum = 0;
        for (auto& histogram : histograms) {
            // The values are read before the move below, which leaves the vector without reliable
            // content.
            for (int value : histogram) maximum = std::max<long long>(maximum, value);
            container->add_histogram(std::move(histogram));
        }
        container->global_maximum = maximum;
        DYNAMIC_DATA.set_histogram_container(container);
    }

    // Bins not listed stay 0. The index is not checked, so it must lie in 0 to W - 1.
    static std::vector<int> bins(std::initializer_list<std::pair<int, int>> values) {
        std::vector<int> histogram(W, 0);
        for (const auto& [bin, value] : values) histogram[bin] = value;
        return histogram;
    }

    // The view is as wide as the histogram has bins, so column x shows bin x. grab() renders it
    // without showing a window.
    QImage paint() {
        HistogramView view;
        view.resize(W, H);
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static bool only_background(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(0x22, 0x22, 0x22)) return false;
        return true;
    }
};

TEST_F(HistogramViewTest, NothingButTheBackgroundWithoutUsableData) {
    EXPECT_TRUE(only_background(paint())) << "no result yet";
    publish({bins({})});
    EXPECT_TRUE(only_background(paint())) << "global maximum 0";
}

TEST_F(HistogramViewTest, GreyImageDrawsOneWhiteCurveEndingFivePixelsBelowTheTop) {
    publish({bins({{20, 1000}, {60, 500}})});
    const QImage image = paint();
    // The highest bin fills 50 px, less the margin of 5, so its line reaches up to about row 5:
    // row 10 is white and row 2 is not.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, H - 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 2), QColor(0x22, 0x22, 0x22)) << "the top margin stays empty";
    // Half the maximum: 25 px scaled, drawn 5 px shorter, from the bottom edge.
    EXPECT_EQ(image.pixelColor(60, 35), QColor(Qt::white));
    // The line for 500 is 25 - 5 = 20 px high and starts near row 30, so row 25 is above it and
    // row 35 inside.
    EXPECT_EQ(image.pixelColor(60, 25), QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(image.pixelColor(40, 30), QColor(0x22, 0x22, 0x22));
}

TEST_F(HistogramViewTest, LowBinsAreNotVisible) {
    // 4 px scaled: the line goes down from the bottom edge, out of sight.
    publish({bins({{10, 1000}, {50, 80}})});
    const QImage image = paint();
    // 80 / 1000 * 50 = 4, less 5 gives -1. The last two rows are left out because the line begins
    // at that edge.
    for (int y = 0; y < H - 2; ++y) EXPECT_EQ(image.pixelColor(50, y), QColor(0x22, 0x22, 0x22)) << y;
}

TEST_F(HistogramViewTest, ColourCurvesAddUp) {
    // Bin 20: all three channels; bin 50: red and green; bin 80: blue only.
    publish({bins({{20, 1000}, {50, 1000}}), bins({{20, 1000}, {50, 1000}}), bins({{20, 1000}, {80, 1000}})});
    const QImage image = paint();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    // Channels are added to the background and capped at 255: red and green saturate while blue
    // keeps the background's 0x22.
    EXPECT_EQ(image.pixelColor(50, 20), QColor(255, 255, 0x22)) << "red + green on the background";
    EXPECT_EQ(image.pixelColor(80, 20), QColor(0x22, 0x22, 255));
}

TEST(SliderTest, DoubleClickReturnsToTheDefaultAndSignalsTheChange) {
    Slider slider;
    slider.setRange(0, Slider::MAX_VALUE);
    slider.set_default_value(127);
    // Moves the slider off its default first, since valueChanged is not emitted when the value
    // stays the same.
    slider.setValue(10);
    // -1 lies outside the slider's range, so it can only mean that no signal came.
    int signalled = -1;
    QObject::connect(&slider, &QSlider::valueChanged, [&signalled](int value) { signalled = value; });
    QTest::mouseDClick(&slider, Qt::LeftButton);
    EXPECT_EQ(slider.value(), 127);
    EXPECT_EQ(slider.default_value(), 127);
    EXPECT_EQ(signalled, 127);
}

}  // namespace
