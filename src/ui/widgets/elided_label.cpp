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

QSize ElidedLabel::minimumSizeHint() const {
    const int frame = 2 * (frameWidth() + margin());
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMM…")) + frame;
    const int uncut =
        std::min(QLabel::sizeHint().width(), fontMetrics().averageCharWidth() * _uncut_characters + frame);
    return {std::max(few, uncut), QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::is_elided() const { return width() < QLabel::sizeHint().width(); }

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
    const QString shown = fontMetrics().elidedText(plain_text(), _elide_mode, area.width());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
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
