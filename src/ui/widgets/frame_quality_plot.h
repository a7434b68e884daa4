#pragma once
// The session's star size and sky level, frame after frame: FWHM in the upper strip, the sky
// level (the mean of its planes) in the lower one. Stacked frames are dots, frames kept out
// (rejected, failed, dropped) are crosses, so both read apart in the night palette's one red
// too. Each strip spans its series' range, given with its newest value.

#include "frame_log_follower.h"
#include "model/frame_quality.h"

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Point {
        std::optional<double> fwhm;
        std::optional<double> sky;
        bool stacked = false;
    };
    struct Range {
        double low = 0;
        double high = 0;
        bool empty = true;
        void take(const std::optional<double>& value);
    };

    void _add(const FrameReport& report);
    void _draw_series(QPainter& painter, const QRect& strip, std::optional<double> Point::*value, const Range& range,
                      const QString& label) const;

    std::vector<Point> _points;
    Range _fwhm_range;
    Range _sky_range;
};

}  // namespace nightloom
