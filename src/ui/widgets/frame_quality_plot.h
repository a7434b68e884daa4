#pragma once
// The session's star size and sky level, frame after frame: FWHM in the upper strip, the sky
// level (the mean of its planes) in the lower one. Stacked frames are dots, frames kept out
// (rejected, failed, dropped) are crosses, so both read apart in the night palette's one red
// too. Each strip spans its series' range, given with its newest value, but never less than a
// floor: seeing that wanders by a few hundredths of a pixel is steady, and must look it. The
// frames stand in their order, evenly, and the bottom tells the clock time they came at; a long
// night's frames draw as a dim band with its running median over it.

#include "frame_log_follower.h"
#include "model/frame_quality.h"

#include <QString>
#include <QWidget>

class QPainter;

#include <optional>
#include <vector>

namespace nightloom {

class FrameQualityPlot : public QWidget {
    Q_OBJECT
public:
    explicit FrameQualityPlot(QWidget* parent = nullptr);

    // The log's changes since the last call; repaints only when there were some.
    void apply(const FrameLog& log, const FrameLogChanges& changes);

    enum class Series { fwhm, sky };
    struct Span {
        double low = 0;
        double high = 0;
    };
    // What a strip spans on screen: its series' range widened to the floor; nothing before a value.
    std::optional<Span> shown_span(Series series) const;

    // A clock time along the bottom: at the frame (an index of the log) that came first at or
    // after it; the first frame's own time leads.
    struct TimeTick {
        std::size_t frame = 0;
        QString text;
    };
    std::vector<TimeTick> time_ticks() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Point {
        std::optional<double> fwhm;
        std::optional<double> sky;
        bool stacked = false;
        qint64 arrived_ms = 0;  // since the epoch
    };
    struct Range {
        double low = 0;
        double high = 0;
        bool empty = true;
        void take(const std::optional<double>& value);
    };

    void _add(const FrameReport& report);
    void _draw_series(QPainter& painter, const QRect& strip, std::optional<double> Point::*value, Series series,
                      const QString& label) const;
    void _draw_time_axis(QPainter& painter, const QRect& band) const;

    std::vector<Point> _points;
    Range _fwhm_range;
    Range _sky_range;
};

}  // namespace nightloom
