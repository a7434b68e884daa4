#pragma once
// A label that may be narrower than its text: it then shows a shorter form of it, or the text
// cut (in the middle unless told otherwise) with an ellipsis, and the whole text in its tool tip. Used where long texts (a scan folder path,
// a server address, a translation) must not make the window wider than the screen.

#include <QLabel>

#include <memory>

class QTextDocument;

namespace nightloom {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Texts up to this many characters wide are never cut (0 at first): where labels share
    // too little room, the long ones give way first.
    void set_uncut_characters(int characters);
    // Where the text is cut: Qt::ElideLeft keeps its end (an address), for instance.
    void set_elide_mode(Qt::TextElideMode mode) { _elide_mode = mode; }
    // What the label shows, uncut, when its whole text does not fit: the same figures in fewer
    // words. Empty: the text itself is cut. A link in it stays a link (clickable, opened as the
    // whole text's would be), so that the short form loses none of what the whole one offers.
    void set_short_text(const QString& text);
    // The short text's width when there is one; else the uncut width, or a few characters: the
    // rest can always be read in the tool tip.
    QSize minimumSizeHint() const override;
    // Whether the label is too narrow for its whole text.
    bool is_elided() const;
    // Whether what it shows is cut: too narrow for its short text too.
    bool is_cut() const;
    // What the label shows now, as plain text.
    QString shown_text() const;
    // The text without its markup, as the tool tip shows it.
    QString plain_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // While a shorter form shows, the clicks are its own: QLabel would answer them with the
    // whole text's links where they would lie, not where anything is drawn.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _text_width(const QString& text) const;
    // The short form with its markup, laid out as painted; null unless that is what shows.
    std::unique_ptr<QTextDocument> _rich_short_form(QPointF* origin) const;
    QString _short_form_link_at(const QPoint& position) const;

    int _uncut_characters = 0;
    QString _short_text;
    Qt::TextElideMode _elide_mode = Qt::ElideMiddle;
};

}  // namespace nightloom
