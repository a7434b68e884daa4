#pragma once
// A label that may be narrower than its text: it then shows the text cut in the middle with
// an ellipsis, and the whole text in its tool tip. Used where long texts (a scan folder path,
// a server address, a translation) must not make the window wider than the screen.

#include <QLabel>

namespace nightloom {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // A few characters: the rest of the text can always be read in the tool tip.
    QSize minimumSizeHint() const override;
    // Whether the label is too narrow for its whole text.
    bool is_elided() const;
    // The text without its markup, as the tool tip shows it.
    QString plain_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace nightloom
