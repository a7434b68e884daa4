#include "histogram_view.h"

#include "model/data.h"
#include "ui/looks/night_mode.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <cmath>

namespace nightloom {

namespace {
const QColor BACKGROUND(0x22, 0x22, 0x22);
constexpr int PEN_WIDTH = 2;

const QColor CLIPPING_TEXT(0xbb, 0xbb, 0xbb);
const QColor CLIPPING_WARNING(0xff, 0xa5, 0x00);
// At night a grey or an orange would dazzle: a dim red, and the palette's red as the warning.
const QColor NIGHT_CLIPPING_TEXT(0x99, 0x00, 0x00);
// A share of clipped pixels beyond which the mark turns to a warning: more than stars' cores.
constexpr double NOTABLE_CLIPPING = 0.001;
constexpr int TEXT_MARGIN_IN_PX = 4;

// Nearest integer, ties to even.
int rounded(double value) { return static_cast<int>(std::nearbyint(value)); }
}  // namespace

QString HistogramView::clipping_text(long long clipped, long long pixels) {
    const QLocale locale;
    const double percent = pixels > 0 ? 100.0 * static_cast<double>(clipped) / static_cast<double>(pixels) : 0.0;
    return QCoreApplication::translate("HistogramView", "%1 px (%2 %)")
        .arg(locale.toString(clipped), locale.toString(percent, 'f', percent > 0 && percent < 0.1 ? 3 : 1));
}

void HistogramView::_draw_clipping_marks(const HistogramContainer& container) {
    if (container.pixel_count <= 0) return;
    const bool night = night_mode::is_active();
    const auto colour_of = [&container, night](long long clipped) {
        const bool notable = static_cast<double>(clipped) > NOTABLE_CLIPPING * static_cast<double>(container.pixel_count);
        if (night) return notable ? night_mode::NIGHT_RED : NIGHT_CLIPPING_TEXT;
        return notable ? CLIPPING_WARNING : CLIPPING_TEXT;
    };
    _painter.save();
    QFont font = _painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    _painter.setFont(font);
    const QRect area = rect().adjusted(TEXT_MARGIN_IN_PX, TEXT_MARGIN_IN_PX, -TEXT_MARGIN_IN_PX, -TEXT_MARGIN_IN_PX);
    const QString black = QCoreApplication::translate("HistogramView", "Black: ") +
                          clipping_text(container.black_clipped, container.pixel_count);
    const QString white = QCoreApplication::translate("HistogramView", "White: ") +
                          clipping_text(container.white_clipped, container.pixel_count);
    // In a narrow panel (or a long translation) the white count goes under the black one
    // rather than over it.
    const QFontMetrics metrics(font);
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    const bool side_by_side = metrics.horizontalAdvance(black) + gap + metrics.horizontalAdvance(white) <= area.width();
    _painter.setPen(colour_of(container.black_clipped));
    _painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, black);
    _painter.setPen(colour_of(container.white_clipped));
    _painter.drawText(side_by_side ? area : area.adjusted(0, metrics.lineSpacing(), 0, 0), Qt::AlignRight | Qt::AlignTop,
                      white);
    _painter.restore();
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {}

void HistogramView::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    _painter.begin(this);
    _painter.fillRect(rect(), BACKGROUND);
    // One reference for the whole paint: a newer container may be published meanwhile.
    const std::shared_ptr<const HistogramContainer> container = DYNAMIC_DATA.histogram_container();
    const long long maximum = container ? container->global_maximum : 0;
    if (container && !container->get_histograms().empty() && maximum > 0) {
        const auto& histograms = container->get_histograms();
        const int bins = container->bin_count();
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
    if (container) _draw_clipping_marks(*container);
    _painter.end();
}

}  // namespace nightloom
