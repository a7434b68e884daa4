#pragma once
// Histograms of the latest displayed image: one white curve for a grey image, or red, green
// and blue curves added together for a colour one, all on the largest bin of any channel.
// In night mode the curves are drawn in the night palette's reds.
// Holds no data: each paint takes the container published in the live data.

#include <QPainter>
#include <QWidget>

namespace nightloom {

class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tallest bin ends this far below the top edge.
    static constexpr int TOP_MARGIN_IN_PX = 5;

    QPainter _painter;
};

}  // namespace nightloom
