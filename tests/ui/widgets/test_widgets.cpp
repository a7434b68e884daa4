// The central view's zoom, the histogram drawing with its clipping marks, the
// default-remembering slider and the label that gives way to a shorter form.

#include "model/histogram_container.h"
#include "ui/looks/night_mode.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/histogram_view.h"
#include "ui/widgets/image_view.h"
#include "ui/widgets/slider.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace nightloom;

namespace {

// Shows a 1000x500 picture in a real, exposed 220x220 view, so that zooming and mouse events work
// on actual viewport geometry. The scene owns the pixmap item and is declared before the view, so
// the view is destroyed first.
class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(220, 220);
        view.setScene(&scene);
        item = scene.addPixmap(QPixmap(1000, 500));
        view.show();
        // Fitting depends on the viewport's final size, so the tests wait for the window. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Delivers a wheel event at the viewport's centre. sendEvent handles it before returning and
    // does not take ownership, so the event can live on the stack and the new scale can be read at
    // once.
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

// Only the sign of the vertical delta matters: above 0 multiplies the scale by 1.1, and anything
// else, including a horizontal or zero delta, divides by it.
TEST_F(ImageViewTest, WheelZoomsOneStepPerEventWhateverTheDelta) {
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
        // Steps multiply, so each case has to start again from scale 1.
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
    // Two steps in and one out: 1.1 * 1.1 / 1.1.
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
    // The picture is twice as wide as high. The tolerance covers the rounding of mapFromScene to
    // whole pixels.
    EXPECT_NEAR(shown.height(), shown.width() / 2, 2);
}

TEST_F(ImageViewTest, LooksAsTheWindowNeedsIt) {
    EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
    // Keeps the scene point under the cursor in place while the wheel zooms.
    EXPECT_EQ(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
    EXPECT_EQ(view.backgroundBrush().color(), QColor(0x22, 0x22, 0x22));
}

// Histogram pictures are read back from a 100 x 50 widget; each bin is one column.
class HistogramViewTest : public ::testing::Test {
protected:
    // Equal to the number of bins that bins() makes, so bin n is drawn in column n.
    static constexpr int W = 100;
    static constexpr int H = 50;

    // Stores the channels with one maximum common to them all, so their curves share a scale. The
    // maximum is read before each histogram is moved into the container, since the move empties
    // it.
    void publish(std::vector<std::vector<int>> histograms) {
        auto container = std::make_shared<HistogramContainer>();
        long long maximum = 0;
        for (auto& histogram : histograms) {
            for (int value : histogram) maximum = std::max<long long>(maximum, value);
            container->add_histogram(std::move(histogram));
        }
        container->global_maximum = maximum;
        shown = container;
    }

    // Bins not listed stay 0. The bin numbers are not checked, so they must lie within 0 to W - 1.
    static std::vector<int> bins(std::initializer_list<std::pair<int, int>> values) {
        std::vector<int> histogram(W, 0);
        for (const auto& [bin, value] : values) histogram[bin] = value;
        return histogram;
    }

    // Builds a new view for every picture, so nothing carries over from an earlier one. grab()
    // renders the widget without showing it, and RGB32 gives plain colours to compare.
    QImage paint() const {
        HistogramView view;
        view.show_histograms(shown);
        view.resize(W, H);
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static bool only_background(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(0x22, 0x22, 0x22)) return false;
        return true;
    }

    // Null until publish() is called, which is the "no result yet" case.
    std::shared_ptr<const HistogramContainer> shown;
};

TEST_F(HistogramViewTest, NothingButTheBackgroundWithoutUsableData) {
    EXPECT_TRUE(only_background(paint())) << "no result yet";
    publish({bins({})});
    EXPECT_TRUE(only_background(paint())) << "global maximum 0";
}

TEST_F(HistogramViewTest, GreyImageDrawsOneWhiteCurveEndingFivePixelsBelowTheTop) {
    // The maximum of 1000 scales to the full 50 px and is drawn 45 px high, so row 10 lies on the
    // line and row 2 above it. Bin 40 is empty and lies between the two peaks.
    publish({bins({{20, 1000}, {60, 500}})});
    const QImage image = paint();
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, H - 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 2), QColor(0x22, 0x22, 0x22)) << "the top margin stays empty";
    // Half the maximum: 25 px scaled, drawn 5 px shorter, from the bottom edge.
    EXPECT_EQ(image.pixelColor(60, 35), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(60, 25), QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(image.pixelColor(40, 30), QColor(0x22, 0x22, 0x22));
}

TEST_F(HistogramViewTest, LowBinsAreNotVisible) {
    // 4 px scaled: the line goes down from the bottom edge, out of sight.
    publish({bins({{10, 1000}, {50, 80}})});
    const QImage image = paint();
    for (int y = 0; y < H - 2; ++y) EXPECT_EQ(image.pixelColor(50, y), QColor(0x22, 0x22, 0x22)) << y;
}

TEST_F(HistogramViewTest, ColourCurvesAddUp) {
    // Bin 20: all three channels; bin 50: red and green; bin 80: blue only.
    publish({bins({{20, 1000}, {50, 1000}}), bins({{20, 1000}, {50, 1000}}), bins({{20, 1000}, {80, 1000}})});
    const QImage image = paint();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    // Blue stays at the background's 0x22 because no blue curve covers this column.
    EXPECT_EQ(image.pixelColor(50, 20), QColor(255, 255, 0x22)) << "red + green on the background";
    EXPECT_EQ(image.pixelColor(80, 20), QColor(0x22, 0x22, 255));
}

// Pixels of a region whose colour passes a test: the marks' antialiased text is counted, not read.
int count_pixels(const QImage& image, const QRect& region, const std::function<bool(const QColor&)>& wanted) {
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) count += wanted(image.pixelColor(x, y));
    return count;
}

TEST(HistogramClippingMarks, CountsShownInTheCornersWarningWhenNotableAndRedAtNight) {
    // The colour tests are ranges and not exact values, because antialiasing blends the text with
    // what lies behind it.
    const auto orange = [](const QColor& c) {
        return c.red() > 200 && c.green() > 110 && c.green() < 190 && c.blue() < 60;
    };
    const auto grey = [](const QColor& c) { return c.red() > 120 && c.red() == c.green() && c.green() == c.blue(); };
    const auto not_red = [](const QColor& c) { return c.green() > 0x22 || c.blue() > 0x22 || c.red() > 0xCC; };
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        // Night mode is shared by the whole program, so it is switched off again as soon as the
        // picture is taken, before the checks and the tests that follow.
        night_mode::set_active(night);
        auto container = std::make_shared<HistogramContainer>();
        std::vector<int> histogram(300, 0);
        // A curve reaching the top under the black mark.
        for (int bin = 0; bin < 150; ++bin) histogram[bin] = 1000;
        container->add_histogram(std::move(histogram));
        container->global_maximum = 1000;
        container->pixel_count = 1'000'000;
        container->black_clipped = 50'000;  // 5 %: notable
        container->white_clipped = 3;       // a few star cores
        HistogramView view;
        view.show_histograms(container);
        view.resize(300, 80);
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        night_mode::set_active(false);

        // The top corners of the 300 px wide view, 140 px each, with a gap of 20 px between them.
        const QRect black_mark(0, 0, 140, 20), white_mark(160, 0, 140, 20);
        if (night) {
            EXPECT_EQ(count_pixels(image, image.rect(), not_red), 0) << "nothing brighter than the night red";
            EXPECT_GT(count_pixels(image, black_mark, [](const QColor& c) { return c.red() > 0xAA; }), 20);
        } else {
            EXPECT_GT(count_pixels(image, black_mark, orange), 20) << "the black count warns";
            EXPECT_EQ(count_pixels(image, white_mark, orange), 0) << "three pixels do not";
            EXPECT_GT(count_pixels(image, white_mark, grey), 20);
            // The text stands on a dark backing, not on the white curve it crosses.
            EXPECT_EQ(count_pixels(image, {6, 6, 40, 6}, [](const QColor& c) { return c == QColor(Qt::white); }), 0);
        }
    }
    // 3 of a million is 0.0003 %, which would round to zero; the "<" form keeps it apart from a
    // true count of 0.
    EXPECT_EQ(HistogramView::clipping_text(3, 1'000'000), QStringLiteral("3 px (<0.001 %)"));
    EXPECT_EQ(HistogramView::clipping_text(0, 1'000'000), QStringLiteral("0 px (0.0 %)"));
    EXPECT_EQ(HistogramView::clipping_text(50'000, 1'000'000), QStringLiteral("50,000 px (5.0 %)"));
}

TEST(SliderTest, DoubleClickReturnsToTheDefaultAndSignalsTheChange) {
    Slider slider;
    slider.setRange(0, Slider::MAX_VALUE);
    slider.set_default_value(127);
    slider.setValue(10);
    // Outside the slider's range, so it would remain if no signal came.
    int signalled = -1;
    // Connected after setValue(10), so only the change made by the double click is recorded.
    QObject::connect(&slider, &QSlider::valueChanged, [&signalled](int value) { signalled = value; });
    QTest::mouseDClick(&slider, Qt::LeftButton);
    EXPECT_EQ(slider.value(), 127);
    EXPECT_EQ(slider.default_value(), 127);
    EXPECT_EQ(signalled, 127);
}

TEST(ElidedLabel, ShowsItsShortFormWhereTheWholeTextDoesNotFitAndCutsOnlyBelowIt) {
    ElidedLabel label;
    // The frame takes width from the text, so the size hints must allow for it or the exact-fit
    // cases below would fail.
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.setText(QStringLiteral("Total stack exp. time: 1 day, 2:03:04"));
    label.set_short_text(QStringLiteral("Exp. 1 day, 2:03:04"));
    // sizeHint() follows the whole text and minimumSizeHint() the short form, which gives the two
    // widths where the label changes what it shows.
    const int whole = label.sizeHint().width();
    const int short_form = label.minimumSizeHint().width();
    // The widths below tell the two forms apart only if the short one really is narrower.
    ASSERT_LT(short_form, whole);
    const struct {
        int width;
        const char* shown;
        bool cut;
    } cases[] = {
        {whole, "Total stack exp. time: 1 day, 2:03:04", false},
        {whole - 1, "Exp. 1 day, 2:03:04", false},
        {short_form, "Exp. 1 day, 2:03:04", false},
    };
    for (const auto& c : cases) {
        label.resize(c.width, label.sizeHint().height());
        EXPECT_EQ(label.shown_text(), QLatin1String(c.shown)) << c.width;
        EXPECT_EQ(label.is_cut(), c.cut) << c.width;
    }
    label.resize(short_form - 10, label.sizeHint().height());
    EXPECT_TRUE(label.is_cut());
    // Below the short form's width the text is cut and carries an ellipsis, U+2026.
    EXPECT_TRUE(label.shown_text().contains(QChar(0x2026))) << qPrintable(label.shown_text());
}

// Stands in for the browser and records the addresses it is asked to open. QDesktopServices calls
// the handler by its slot's name, so open must stay a slot taking a QUrl, and the class needs
// Q_OBJECT and the moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(ElidedLabel, AShortFormLinkStaysALinkOpenedAsTheWholeTextsWould) {
    UrlCatcher browser;
    // Sends http addresses to the catcher for the whole process, so that the click below starts no
    // real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    ElidedLabel label;
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.setOpenExternalLinks(true);
    const QString address = QStringLiteral("http://10.0.0.2:8000");
    const QString link = QStringLiteral(R"(<a href="%1" style="color: #CC0000">%1</a>)").arg(address);
    label.setText(QStringLiteral("Web server : running : ") + link);
    label.set_short_text(link);
    label.resize(label.minimumSizeHint().width(), label.sizeHint().height());
    label.show();
    // Elided but not cut: the short form replaces the whole text and is itself complete.
    ASSERT_TRUE(label.is_elided());
    ASSERT_FALSE(label.is_cut());
    EXPECT_EQ(label.shown_text(), address);

    // Drawn in the link's colour, where the label's own text is the palette's.
    const QImage drawn = label.grab().toImage();
    // One clearly red pixel is enough. The limits are looser than the link's #CC0000 because
    // antialiased edges mix with the background.
    bool link_coloured = false;
    for (int y = 0; y < drawn.height() && !link_coloured; ++y)
        for (int x = 0; x < drawn.width() && !link_coloured; ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            link_coloured = pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
        }
    EXPECT_TRUE(link_coloured);

    // On the frame, beside the text: nothing.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(0, label.height() / 2));
    EXPECT_TRUE(browser.opened.isEmpty());
    QTest::mouseClick(&label, Qt::LeftButton, {}, label.rect().center());
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(address)});
    // Or told, as QLabel tells of its links, where the owner opens them itself.
    label.setOpenExternalLinks(false);
    QSignalSpy activated(&label, &QLabel::linkActivated);
    QTest::mouseClick(&label, Qt::LeftButton, {}, label.rect().center());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), address);
    // Still the one address from the earlier click: with external links off, the label only emits
    // the signal.
    EXPECT_EQ(browser.opened.size(), 1);
    // Removed while browser still exists, since the handler refers to that local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

}  // namespace

#include "test_widgets.moc"
