#pragma once
// Histograms of the latest displayed image: one white curve for a grey image, or red, green
// and blue curves added together for a colour one, all on the largest bin of any channel.
// In its upper corners, how many pixels the chain clipped at black and at white, in orange
// once they are more than a thousandth of the image.
// In night mode the curves and the marks are drawn in the night palette's reds.
// Shows the container it was last given; the window gives it the live data's at each refresh.

#include <QPainter>
#include <QWidget>

#include <memory>

namespace nightloom {

class HistogramContainer;

class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);

    // Repaints when the container is another one than shown; null shows the background only.
    void show_histograms(std::shared_ptr<const HistogramContainer> container);

    // "1 234 px (0.012 %)": a count of clipped pixels and its share of the image, in the
    // window's language.
    static QString clipping_text(long long clipped, long long pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _draw_clipping_marks(const HistogramContainer& container);

    // The tallest bin ends this far below the top edge.
    static constexpr int TOP_MARGIN_IN_PX = 5;

    QPainter _painter;
    std::shared_ptr<const HistogramContainer> _container;
};

}  // namespace nightloom
