#include "frame_quality_plot.h"

#include "ui/looks/night_mode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QTime>

#include <algorithm>
#include <cmath>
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
const QColor NIGHT_BAND(0x55, 0x00, 0x00);
constexpr int MARGIN = 4;
constexpr double DOT = 2.5;                              // radius of a stacked frame's dot
constexpr double CROSS = 3.0;                            // half the width of a kept-out frame's cross
constexpr int INSET = MARGIN + static_cast<int>(CROSS);  // from a strip's edge to its points
// The least a strip spans: the larger of a width of its own and a share of its middle value.
// Below a pixel of FWHM no observer would refocus; the sky's level is in camera units, so
// only a share of it says anything.
constexpr double FWHM_FLOOR = 1.0;
constexpr double FWHM_FLOOR_SHARE = 0.2;
constexpr double SKY_FLOOR = 1.0;
constexpr double SKY_FLOOR_SHARE = 0.05;
constexpr int TIME_TICKS = 6;  // about as many clock times along the bottom
constexpr qint64 SECOND_MS = 1000;
constexpr qint64 MINUTE_MS = 60 * SECOND_MS;
constexpr qint64 HOUR_MS = 60 * MINUTE_MS;
constexpr qint64 DAY_MS = 24 * HOUR_MS;
// Clock steps a reader counts in; the last divides a day into four.
constexpr qint64 CLOCK_STEPS_MS[] = {10 * SECOND_MS, 15 * SECOND_MS, 30 * SECOND_MS, MINUTE_MS,      2 * MINUTE_MS,
                                     5 * MINUTE_MS,  10 * MINUTE_MS, 15 * MINUTE_MS, 30 * MINUTE_MS, HOUR_MS,
                                     2 * HOUR_MS,    3 * HOUR_MS,    6 * HOUR_MS};
// A longer wait between two frames is a pause, clouds or another night: it does not count
// towards the steps' length, or the night's own hours would go unlabelled.
constexpr qint64 PAUSE_MS = 30 * MINUTE_MS;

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

std::optional<FrameQualityPlot::Span> FrameQualityPlot::shown_span(Series series) const {
    const Range& range = series == Series::fwhm ? _fwhm_range : _sky_range;
    if (range.empty) return std::nullopt;
    const double middle = (range.low + range.high) / 2;
    const double floor = series == Series::fwhm ? std::max(FWHM_FLOOR, FWHM_FLOOR_SHARE * std::abs(middle))
                                                : std::max(SKY_FLOOR, SKY_FLOOR_SHARE * std::abs(middle));
    if (range.high - range.low >= floor) return Span{range.low, range.high};
    return Span{middle - floor / 2, middle + floor / 2};
}

void FrameQualityPlot::_add(const FrameReport& report) {
    Point point{report.quality.fwhm, report.quality.sky_level(), is_stacked(report.verdict),
                report.arrived.toMSecsSinceEpoch()};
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
                                    Series series, const QString& label) const {
    const bool night = night_mode::is_active();
    const QColor text_colour = night ? night_mode::NIGHT_RED : DAY_TEXT;
    const QRect area = strip.adjusted(INSET, INSET, -INSET, -INSET);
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
    const std::optional<Span> shown = shown_span(series);
    if (!shown || area.width() <= 0 || area.height() <= 0) return;
    painter.drawText(strip.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("%1 \u2013 %2").arg(figure(shown->low), figure(shown->high)));

    const double span = shown->high - shown->low;
    const double last = static_cast<double>(std::max<std::size_t>(_points.size() - 1, 1));
    // The figures' texts sit above the points' band.
    const double top = area.top() + painter.fontMetrics().height();
    const double height = std::max(1.0, area.bottom() - top);
    // A night holds more frames than the strip has pixel columns: each column draws the span of
    // its stacked frames as one stroke and one cross for those kept out, so a paint costs the
    // strip's width, not the night's length.
    struct Column {
        std::vector<double> stacked;  // the stacked frames' heights on screen
        std::optional<double> kept_out;
    };
    const int columns = std::max(1, area.width());
    std::vector<Column> cells(static_cast<std::size_t>(columns));
    bool crowded = false;
    for (std::size_t index = 0; index < _points.size(); ++index) {
        const std::optional<double>& figure_value = _points[index].*value;
        if (!figure_value) continue;
        const double place = _points.size() == 1 ? 0.5 : static_cast<double>(index) / last;
        Column& cell = cells[std::min(static_cast<std::size_t>(place * columns), cells.size() - 1)];
        const double share = (*figure_value - shown->low) / span;
        const double y = top + (1 - share) * height;
        if (_points[index].stacked) {
            cell.stacked.push_back(y);
            crowded = crowded || cell.stacked.size() > 1;
        } else if (!cell.kept_out) {
            cell.kept_out = y;
        }
    }
    QPolygonF dots;
    QList<QLineF> strokes;
    QList<QLineF> crosses;
    // Once columns hold several frames their spans merge into a band that hides the trend: the
    // band goes dim and each column's median draws the line the eye follows.
    QPolygonF medians;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        Column& cell = cells[column];
        const double x = area.left() + (static_cast<double>(column) + 0.5) * area.width() / columns;
        if (!cell.stacked.empty()) {
            const auto [low, high] = std::minmax_element(cell.stacked.begin(), cell.stacked.end());
            // Painters leave out lines of no length, caps and all: a lone frame is a point.
            if (*high - *low < 1)
                dots << QPointF(x, *low);
            else
                strokes << QLineF(x, *low, x, *high);
            const auto middle = cell.stacked.begin() + static_cast<std::ptrdiff_t>(cell.stacked.size() / 2);
            std::nth_element(cell.stacked.begin(), middle, cell.stacked.end());
            medians << QPointF(x, *middle);
        }
        if (cell.kept_out) {
            const double y = *cell.kept_out;
            crosses << QLineF(x - CROSS, y - CROSS, x + CROSS, y + CROSS)
                    << QLineF(x - CROSS, y + CROSS, x + CROSS, y - CROSS);
        }
    }
    const QColor series_colour = night ? night_mode::NIGHT_RED : series == Series::fwhm ? DAY_FWHM : DAY_SKY;
    QColor band_colour = series_colour;
    if (crowded)
        band_colour = night ? NIGHT_BAND : QColor(series_colour.red(), series_colour.green(), series_colour.blue(), 90);
    // Round caps of a wide pen: the dots and strokes of a night paint in one call per kind. A
    // band's strokes stand a column apart: wide see-through ones would overlap into stripes.
    painter.setPen(crowded ? QPen(band_colour, 1.5, Qt::SolidLine, Qt::SquareCap)
                           : QPen(band_colour, 2 * DOT, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(dots);
    painter.drawLines(strokes);
    if (crowded) {
        painter.setPen(QPen(series_colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(medians);
    }
    painter.setPen(QPen(night ? NIGHT_KEPT_OUT : DAY_KEPT_OUT, 1.5));
    painter.drawLines(crosses);
}

std::vector<FrameQualityPlot::TimeTick> FrameQualityPlot::time_ticks() const {
    std::vector<TimeTick> ticks;
    if (_points.empty()) return ticks;
    qint64 observed_ms = 0;
    for (std::size_t index = 1; index < _points.size(); ++index) {
        const qint64 wait_ms = _points[index].arrived_ms - _points[index - 1].arrived_ms;
        if (wait_ms > 0 && wait_ms < PAUSE_MS) observed_ms += wait_ms;
    }
    const qint64* step =
        std::find_if(std::begin(CLOCK_STEPS_MS), std::end(CLOCK_STEPS_MS),
                     [observed_ms](qint64 candidate) { return observed_ms / candidate <= TIME_TICKS; });
    const qint64 step_ms = step == std::end(CLOCK_STEPS_MS) ? DAY_MS / 4 : *step;
    const QString format = step_ms < MINUTE_MS ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    // Steps fall on the clock's round times, in the local time of the night's start.
    const qint64 offset_ms = QDateTime::fromMSecsSinceEpoch(_points.front().arrived_ms).offsetFromUtc() * SECOND_MS;
    const auto clock_text = [&format](qint64 local_ms) {
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(((local_ms % DAY_MS) + DAY_MS) % DAY_MS))
            .toString(format);
    };
    const auto step_of = [step_ms](qint64 local_ms) {
        return local_ms >= 0 ? local_ms / step_ms : (local_ms - step_ms + 1) / step_ms;
    };
    qint64 last_step = step_of(_points.front().arrived_ms + offset_ms);
    ticks.push_back({0, clock_text(_points.front().arrived_ms + offset_ms)});
    for (std::size_t index = 1; index < _points.size(); ++index) {
        const qint64 local_ms = _points[index].arrived_ms + offset_ms;
        const qint64 this_step = step_of(local_ms);
        if (this_step <= last_step) continue;
        last_step = this_step;
        // After a pause the frame's own time, as for the first: the round one before it is
        // when nothing came.
        const bool resumes = _points[index].arrived_ms - _points[index - 1].arrived_ms >= PAUSE_MS;
        ticks.push_back({index, clock_text(resumes ? local_ms : this_step * step_ms)});
    }
    return ticks;
}

void FrameQualityPlot::_draw_time_axis(QPainter& painter, const QRect& band) const {
    // On the same scale as the strips' points: frame n of N sits at n / (N - 1) of the width.
    const int left = band.left() + INSET;
    const int width = band.width() - 2 * INSET;
    if (width <= 0) return;
    const double last = static_cast<double>(std::max<std::size_t>(_points.size() - 1, 1));
    painter.setPen(night_mode::is_active() ? night_mode::NIGHT_RED : DAY_TEXT);
    int clear_from = band.left();
    for (const TimeTick& tick : time_ticks()) {
        const int label_width = painter.fontMetrics().horizontalAdvance(tick.text) + 2 * MARGIN;
        const double x =
            _points.size() == 1 ? left + width / 2.0 : left + static_cast<double>(tick.frame) / last * width;
        QRect box(static_cast<int>(x) - label_width / 2, band.top(), label_width, band.height());
        box.moveLeft(std::clamp(box.left(), band.left(), band.right() - label_width));
        if (box.left() < clear_from) continue;  // a label never overlaps the one before it
        painter.drawLine(QPointF(x, band.top()), QPointF(x, band.top() + MARGIN / 2.0));
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, tick.text);
        clear_from = box.right() + MARGIN;
    }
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
    const int axis = painter.fontMetrics().height() + MARGIN;
    const int plotted = std::max(0, height() - axis);
    const int middle = plotted / 2;
    const QRect upper(0, 0, width(), middle);
    const QRect lower(0, middle, width(), plotted - middle);
    painter.setPen(night ? NIGHT_RULE : DAY_RULE);
    painter.drawLine(0, middle, width(), middle);
    painter.drawLine(0, plotted, width(), plotted);
    _draw_series(painter, upper, &Point::fwhm, Series::fwhm,
                 QCoreApplication::translate("FrameQualityPlot", "FWHM %1 px"));
    _draw_series(painter, lower, &Point::sky, Series::sky, QCoreApplication::translate("FrameQualityPlot", "Sky %1"));
    _draw_time_axis(painter, QRect(0, plotted, width(), axis));
}

}  // namespace nightloom
