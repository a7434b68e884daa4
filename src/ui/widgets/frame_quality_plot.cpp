#include "frame_quality_plot.h"

#include "ui/looks/night_mode.h"

#include <QCoreApplication>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <numeric>

namespace nightloom {

namespace {
const QColor BACKGROUND(0x22, 0x22, 0x22);
const QColor DAY_TEXT(0xbb, 0xbb, 0xbb);
const QColor DAY_RULE(0x44, 0x44, 0x44);
const QColor DAY_FWHM(0xe8, 0xc0, 0x40);
const QColor DAY_SKY(0x60, 0xa8, 0xe8);
const QColor DAY_KEPT_OUT(0xff, 0x50, 0x50);
const QColor NIGHT_RULE(0x44, 0x00, 0x00);
const QColor NIGHT_KEPT_OUT(0x99, 0x00, 0x00);
constexpr int MARGIN = 4;
constexpr double DOT = 2.5;    // radius of a stacked frame's dot
constexpr double CROSS = 3.0;  // half the width of a kept-out frame's cross

QString figure(double value) {
    const double size = std::abs(value);
    return QLocale().toString(value, 'f', size >= 100 ? 0 : size >= 10 ? 1 : 2);
}
}  // namespace

void FrameQualityPlot::Range::take(const std::optional<double>& value) {
    if (!value) return;
    low = empty ? *value : std::min(low, *value);
    high = empty ? *value : std::max(high, *value);
    empty = false;
}

FrameQualityPlot::FrameQualityPlot(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize FrameQualityPlot::sizeHint() const { return {260, 120}; }
QSize FrameQualityPlot::minimumSizeHint() const { return {160, 80}; }

void FrameQualityPlot::_add(const FrameReport& report) {
    Point point{report.quality.fwhm, report.quality.sky_level(), is_stacked(report.verdict)};
    _fwhm_range.take(point.fwhm);
    _sky_range.take(point.sky);
    _points.push_back(point);
}

void FrameQualityPlot::apply(const FrameLog& log, const FrameLogChanges& changes) {
    if (!changes.any(log)) return;
    const std::vector<FrameReport>& reports = log.reports();
    if (changes.restarted) {
        _points.clear();
        _fwhm_range = {};
        _sky_range = {};
    }
    for (const std::size_t changed : changes.changed)
        if (changed < _points.size()) _points[changed].stacked = is_stacked(reports[changed].verdict);
    for (std::size_t index = _points.size(); index < reports.size(); ++index) _add(reports[index]);
    update();
}

void FrameQualityPlot::_draw_series(QPainter& painter, const QRect& strip, std::optional<double> Point::*value,
                                    const Range& range, const QString& label) const {
    const bool night = night_mode::is_active();
    const QColor text_colour = night ? night_mode::NIGHT_RED : DAY_TEXT;
    const QRect area = strip.adjusted(MARGIN + static_cast<int>(CROSS), MARGIN + static_cast<int>(CROSS),
                                      -MARGIN - static_cast<int>(CROSS), -MARGIN - static_cast<int>(CROSS));
    // The newest value of the series, and the range the strip spans.
    QString newest;
    for (auto point = _points.rbegin(); point != _points.rend(); ++point) {
        if ((*point).*value) {
            newest = figure(*((*point).*value));
            break;
        }
    }
    painter.setPen(text_colour);
    painter.drawText(strip.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN), Qt::AlignLeft | Qt::AlignTop,
                     label.arg(newest.isEmpty() ? QStringLiteral("\u2013") : newest));
    if (range.empty || area.width() <= 0 || area.height() <= 0) return;
    painter.drawText(strip.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("%1 \u2013 %2").arg(figure(range.low), figure(range.high)));

    const double span = range.high - range.low;
    const double last = static_cast<double>(std::max<std::size_t>(_points.size() - 1, 1));
    // The figures' texts sit above the points' band.
    const double top = area.top() + painter.fontMetrics().height();
    const double height = std::max(1.0, area.bottom() - top);
    // A night holds more frames than the strip has pixel columns: each column draws the span of
    // its stacked frames as one stroke and one cross for those kept out, so a paint costs the
    // strip's width, not the night's length.
    struct Column {
        double low = 0;
        double high = 0;
        bool stacked = false;
        std::optional<double> kept_out;
    };
    const int columns = std::max(1, area.width());
    std::vector<Column> cells(static_cast<std::size_t>(columns));
    for (std::size_t index = 0; index < _points.size(); ++index) {
        const std::optional<double>& figure_value = _points[index].*value;
        if (!figure_value) continue;
        const double place = _points.size() == 1 ? 0.5 : static_cast<double>(index) / last;
        Column& cell = cells[std::min(static_cast<std::size_t>(place * columns), cells.size() - 1)];
        const double share = span > 0 ? (*figure_value - range.low) / span : 0.5;
        const double y = top + (1 - share) * height;
        if (_points[index].stacked) {
            cell.low = cell.stacked ? std::min(cell.low, y) : y;
            cell.high = cell.stacked ? std::max(cell.high, y) : y;
            cell.stacked = true;
        } else if (!cell.kept_out) {
            cell.kept_out = y;
        }
    }
    QPolygonF dots;
    QList<QLineF> strokes;
    QList<QLineF> crosses;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const Column& cell = cells[column];
        const double x = area.left() + (static_cast<double>(column) + 0.5) * area.width() / columns;
        // Painters leave out lines of no length, caps and all: a lone frame is a point.
        if (cell.stacked && cell.high - cell.low < 1)
            dots << QPointF(x, cell.low);
        else if (cell.stacked)
            strokes << QLineF(x, cell.low, x, cell.high);
        if (cell.kept_out) {
            const double y = *cell.kept_out;
            crosses << QLineF(x - CROSS, y - CROSS, x + CROSS, y + CROSS)
                    << QLineF(x - CROSS, y + CROSS, x + CROSS, y - CROSS);
        }
    }
    const QColor series_colour = night ? night_mode::NIGHT_RED : value == &Point::fwhm ? DAY_FWHM : DAY_SKY;
    // Round caps of a wide pen: the dots and strokes of a night paint in one call per kind.
    painter.setPen(QPen(series_colour, 2 * DOT, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(dots);
    painter.drawLines(strokes);
    painter.setPen(QPen(night ? NIGHT_KEPT_OUT : DAY_KEPT_OUT, 1.5));
    painter.drawLines(crosses);
}

void FrameQualityPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BACKGROUND);
    const bool night = night_mode::is_active();
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    if (_points.empty()) {
        painter.setPen(night ? night_mode::NIGHT_RED : DAY_TEXT);
        painter.drawText(rect(), Qt::AlignCenter, QCoreApplication::translate("FrameQualityPlot", "No frames yet"));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const int middle = height() / 2;
    const QRect upper(0, 0, width(), middle);
    const QRect lower(0, middle, width(), height() - middle);
    painter.setPen(night ? NIGHT_RULE : DAY_RULE);
    painter.drawLine(0, middle, width(), middle);
    _draw_series(painter, upper, &Point::fwhm, _fwhm_range,
                 QCoreApplication::translate("FrameQualityPlot", "FWHM %1 px"));
    _draw_series(painter, lower, &Point::sky, _sky_range, QCoreApplication::translate("FrameQualityPlot", "Sky %1"));
}

}  // namespace nightloom
