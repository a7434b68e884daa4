#include "histogram_view.h"

#include "model/histogram_container.h"
#include "ui/looks/night_mode.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace nightloom {

namespace {
const QColor BACKGROUND(0x22, 0x22, 0x22);
constexpr int PEN_WIDTH = 2;

const QColor CLIPPING_TEXT(0xbb, 0xbb, 0xbb);
const QColor CLIPPING_WARNING(0xff, 0xa5, 0x00);
const QColor NIGHT_CLIPPING_TEXT(0x88, 0x00, 0x00);
constexpr int MARK_BACKING_ALPHA = 200;
constexpr double SMALLEST_SHARE_SHOWN = 0.001;  // percent
constexpr double MARK_FONT_SCALE = 0.85;
// A share of clipped pixels beyond which the mark turns to a warning: more than stars' cores.
constexpr double NOTABLE_CLIPPING = 0.001;
constexpr int TEXT_MARGIN_IN_PX = 4;

// Nearest integer, ties to even.
int rounded(double value) { return static_cast<int>(std::nearbyint(value)); }
}  // namespace

QString HistogramView::clipping_text(long long clipped, long long pixels) {
    const QLocale locale;
    const double percent = pixels > 0 ? 100.0 * static_cast<double>(clipped) / static_cast<double>(pixels) : 0.0;
    // A few pixels in millions still say that something is clipped, never "0.000 %".
    const QString share = clipped > 0 && percent < SMALLEST_SHARE_SHOWN
                              ? QStringLiteral("<") + locale.toString(SMALLEST_SHARE_SHOWN, 'f', 3)
                              : locale.toString(percent, 'f', percent > 0 && percent < 0.1 ? 3 : 1);
    return QCoreApplication::translate("HistogramView", "%1 px (%2 %)").arg(locale.toString(clipped), share);
}

void HistogramView::_draw_clipping_marks(const HistogramContainer& container) {
    if (container.pixel_count <= 0) return;
    const bool night = night_mode::is_active();
    const auto colour_of = [&container, night](long long clipped) {
        const bool notable =
            static_cast<double>(clipped) > NOTABLE_CLIPPING * static_cast<double>(container.pixel_count);
        if (night) return notable ? night_mode::NIGHT_RED : NIGHT_CLIPPING_TEXT;
        return notable ? CLIPPING_WARNING : CLIPPING_TEXT;
    };
    _painter.save();
    QFont font = _painter.font();
    // Style sheets may give the font's size in pixels instead of points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * MARK_FONT_SCALE);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, rounded(font.pixelSize() * MARK_FONT_SCALE)));
    _painter.setFont(font);
    const QRect area = rect().adjusted(TEXT_MARGIN_IN_PX, TEXT_MARGIN_IN_PX, -TEXT_MARGIN_IN_PX, -TEXT_MARGIN_IN_PX);
    const QString black = QCoreApplication::translate("HistogramView", "Black: ") +
                          clipping_text(container.black_clipped, container.pixel_count);
    const QString white = QCoreApplication::translate("HistogramView", "White: ") +
                          clipping_text(container.white_clipped, container.pixel_count);
    const QRect black_box = _painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop, black);
    QRect white_box = _painter.boundingRect(area, Qt::AlignRight | Qt::AlignTop, white);
    // In a narrow panel the white mark goes below the black one.
    if (white_box.left() <= black_box.right() + TEXT_MARGIN_IN_PX) white_box.moveTop(black_box.bottom() + 1);
    // On a backing of the panel's own colour the marks stay readable where the curves rise.
    // At night the backing is opaque: dark red marks over a red peak would not read.
    const auto draw = [this, night](const QRect& box, const QString& text, const QColor& colour) {
        QColor backing = BACKGROUND;
        if (!night) backing.setAlpha(MARK_BACKING_ALPHA);
        _painter.fillRect(box.adjusted(-2, 0, 2, 0), backing);
        _painter.setPen(colour);
        _painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    };
    draw(black_box, black, colour_of(container.black_clipped));
    draw(white_box, white, colour_of(container.white_clipped));
    _painter.restore();
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {}

void HistogramView::show_histograms(std::shared_ptr<const HistogramContainer> container) {
    if (container == _container) return;
    _container = std::move(container);
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    _painter.begin(this);
    _painter.fillRect(rect(), BACKGROUND);
    const long long maximum = _container ? _container->global_maximum : 0;
    if (_container && !_container->get_histograms().empty() && maximum > 0) {
        const auto& histograms = _container->get_histograms();
        const int bins = _container->bin_count();
        static const std::array<QPen, 3> colour_pens{QPen(Qt::red, PEN_WIDTH), QPen(Qt::green, PEN_WIDTH),
                                                     QPen(Qt::blue, PEN_WIDTH)};
        // At night the channels are three reds, painted over one another from the dimmest
        // (blue) up: where they meet the brightest shows, never more than the palette's red.
        static const std::array<QPen, 3> night_colour_pens{QPen(night_mode::NIGHT_RED, PEN_WIDTH),
                                                           QPen(QColor(0x99, 0, 0), PEN_WIDTH),
                                                           QPen(QColor(0x66, 0, 0), PEN_WIDTH)};
        static const QPen white_pen(Qt::white, PEN_WIDTH);
        static const QPen night_pen(night_mode::NIGHT_RED, PEN_WIDTH);
        const bool night = night_mode::is_active();
        const bool colour = histograms.size() > 1;
        const std::size_t curves = colour ? std::min(histograms.size(), colour_pens.size()) : 1;
        for (std::size_t step = 0; step < curves; ++step) {
            const std::size_t curve = night ? curves - 1 - step : step;
            _painter.save();
            if (colour && !night) _painter.setCompositionMode(QPainter::CompositionMode_Plus);
            if (colour)
                _painter.setPen(night ? night_colour_pens[curve] : colour_pens[curve]);
            else
                _painter.setPen(night ? night_pen : white_pen);
            const std::vector<int>& histogram = histograms[curve];
            for (int i = 0; i < bins && i < static_cast<int>(histogram.size()); ++i) {
                const int x = rounded(static_cast<double>(i) / bins * w);
                const int bar = rounded(static_cast<double>(histogram[i]) / static_cast<double>(maximum) * h);
                _painter.drawLine(x, h, x, h - (bar - TOP_MARGIN_IN_PX));
            }
            _painter.restore();
        }
    }
    if (_container) _draw_clipping_marks(*_container);
    _painter.end();
}

}  // namespace nightloom
