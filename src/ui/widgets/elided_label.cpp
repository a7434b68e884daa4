#include "elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace nightloom {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::set_uncut_characters(int characters) {
    _uncut_characters = characters;
    updateGeometry();
}

void ElidedLabel::set_short_text(const QString& text) {
    if (text == _short_text) return;
    _short_text = text;
    updateGeometry();
    update();
}

int ElidedLabel::_text_width(const QString& text) const {
    // What the label adds around its whole text (frame, margin, indent) goes round this one too.
    const int around = QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(plain_text());
    return fontMetrics().horizontalAdvance(text) + std::max(0, around);
}

QSize ElidedLabel::minimumSizeHint() const {
    const int frame = 2 * (frameWidth() + margin());
    if (!_short_text.isEmpty())
        return {std::min(QLabel::sizeHint().width(), _text_width(_short_text)), QLabel::minimumSizeHint().height()};
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMM…")) + frame;
    const QString text = plain_text();
    const int uncut =
        text.size() <= _uncut_characters ? QLabel::sizeHint().width() : _text_width(text.left(_uncut_characters));
    return {std::max(few, uncut), QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::is_elided() const { return width() < QLabel::sizeHint().width(); }

bool ElidedLabel::is_cut() const {
    return is_elided() && (_short_text.isEmpty() || width() < _text_width(_short_text));
}

QString ElidedLabel::shown_text() const {
    if (!is_elided()) return plain_text();
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (!is_cut() && !_short_text.isEmpty()) return _short_text;
    return fontMetrics().elidedText(_short_text.isEmpty() ? plain_text() : _short_text, _elide_mode, area.width());
}

QString ElidedLabel::plain_text() const {
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    if (!rich) return text();
    QTextDocument document;
    document.setHtml(text());
    return document.toPlainText();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!is_elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QLabel::event(event);
    // The tip follows the text and the width at the moment it is asked for.
    if (is_elided())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain_text(), this);
    else
        QToolTip::hideText();
    return true;
}

}  // namespace nightloom
