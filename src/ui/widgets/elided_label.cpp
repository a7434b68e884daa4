/*
 * Shows the whole text, the short text or a cut text, whichever the current width allows.
 * is_elided() and is_cut() work this out afresh on each call, and painting, tool tip and mouse
 * handling all rest on them. While the whole text fits, QLabel does the work. Otherwise
 * _rich_short_form() lays out a marked-up short text for both drawing and link lookup, so that
 * links answer where they are drawn.
 */
#include "elided_label.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace nightloom {

namespace {
bool is_rich(const QString& text, Qt::TextFormat format) {
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// Widths must count what is seen, not the tags: "<b>12</b> frames" is measured as "12 frames".
QString without_markup(const QString& text, Qt::TextFormat format) {
    if (!is_rich(text, format)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::set_uncut_characters(int characters) {
    _uncut_characters = characters;
    // The minimum size hint depends on this number, so the layout has to ask for it again.
    updateGeometry();
}

void ElidedLabel::set_short_text(const QString& text) {
    if (text == _short_text) return;
    _short_text = text;
    // Without tracking, Qt sends moves only while a button is held, and the hand cursor would not
    // appear over a link. The text format is read here, so it has to be set before the short text.
    if (is_rich(text, textFormat())) setMouseTracking(true);
    updateGeometry();
    update();
}

int ElidedLabel::_text_width(const QString& text) const {
    // What the label adds around its whole text (frame, margin, indent) goes round this one too.
    const int around = QLabel::sizeHint().width() - fontMetrics().horizontalAdvance(plain_text());
    // If the hint is 120 and the plain text 100 wide, 20 lies around it, and a short text of 60
    // needs 80. A text of several lines can have a hint narrower than its advance, hence the floor
    // of 0.
    return fontMetrics().horizontalAdvance(without_markup(text, textFormat())) + std::max(0, around);
}

QSize ElidedLabel::minimumSizeHint() const {
    const int frame = 2 * (frameWidth() + margin());
    // A short text wider than the whole one must not ask for more room than the whole text needs.
    if (!_short_text.isEmpty())
        return {std::min(QLabel::sizeHint().width(), _text_width(_short_text)), QLabel::minimumSizeHint().height()};
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMM…")) + frame;
    const QString text = plain_text();
    // With a limit of 10, a text of 8 characters asks for its full width and one of 30 for the
    // width of its first 10.
    const int uncut =
        text.size() <= _uncut_characters ? QLabel::sizeHint().width() : _text_width(text.left(_uncut_characters));
    return {std::max(few, uncut), QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::is_elided() const { return width() < QLabel::sizeHint().width(); }

bool ElidedLabel::is_cut() const {
    // With a whole text needing 200 and a short one 120, a width of 150 shows the short text uncut
    // and 100 cuts it. Without a short text, too narrow means cut.
    return is_elided() && (_short_text.isEmpty() || width() < _text_width(_short_text));
}

QString ElidedLabel::shown_text() const {
    if (!is_elided()) return plain_text();
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString short_text = without_markup(_short_text, textFormat());
    if (!is_cut() && !short_text.isEmpty()) return short_text;
    return fontMetrics().elidedText(short_text.isEmpty() ? plain_text() : short_text, _elide_mode, area.width());
}

QString ElidedLabel::plain_text() const { return without_markup(text(), textFormat()); }

// origin is written only when a document is returned, so callers must check for null before using
// it.
std::unique_ptr<QTextDocument> ElidedLabel::_rich_short_form(QPointF* origin) const {
    if (!is_elided() || is_cut() || _short_text.isEmpty() || !is_rich(_short_text, textFormat())) return nullptr;
    auto document = std::make_unique<QTextDocument>();
    // A document's own default margin would shift the text and widen the size used for placing it.
    document->setDocumentMargin(0);
    document->setDefaultFont(font());
    document->setHtml(_short_text);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Resolves leading and trailing alignment for right-to-left layouts, so the tests below can
    // speak of the visual left and right.
    const Qt::Alignment place = QStyle::visualAlignment(layoutDirection(), alignment());
    const QSizeF size(document->idealWidth(), document->size().height());
    // In an area 100 wide, a document 60 wide starts 20 in when centred and 40 in when aligned
    // right.
    qreal x = area.left();
    if (place & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
    else if (place & Qt::AlignRight)
        x += area.width() - size.width();
    qreal y = area.top();
    if (place & Qt::AlignBottom)
        y += area.height() - size.height();
    else if (!(place & Qt::AlignTop))
        y += (area.height() - size.height()) / 2;
    *origin = QPointF(x, y);
    return document;
}

QString ElidedLabel::_short_form_link_at(const QPoint& position) const {
    QPointF origin;
    const std::unique_ptr<QTextDocument> document = _rich_short_form(&origin);
    // The layout counts from the document's corner, the mouse from the label's, so the painted
    // origin is taken off first.
    return document ? document->documentLayout()->anchorAt(QPointF(position) - origin) : QString();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!is_elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own paintEvent is bypassed from here on, so the frame has to be drawn here.
    drawFrame(&painter);
    QPointF origin;
    if (const std::unique_ptr<QTextDocument> document = _rich_short_form(&origin)) {
        painter.translate(origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // The document layout draws in the palette's Text colour, while a label uses its
        // foreground role: that colour is copied over, dimmed when disabled.
        context.palette.setColor(
            QPalette::Text, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        document->documentLayout()->draw(&painter, context);
        return;
    }
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // A tool tip set by the caller wins over the automatic one.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QLabel::event(event);
    // The tip follows the text and the width at the moment it is asked for.
    if (is_elided())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain_text(), this);
    else
        QToolTip::hideText();
    return true;
}

void ElidedLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!is_elided()) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    if (_short_form_link_at(event->position().toPoint()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void ElidedLabel::mousePressEvent(QMouseEvent* event) {
    // A press away from a link is ignored so that it passes on to the parent. One on a link stays
    // accepted, and the link opens on release.
    if (!is_elided())
        QLabel::mousePressEvent(event);
    else if (_short_form_link_at(event->position().toPoint()).isEmpty())
        event->ignore();
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!is_elided()) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    const QString link = _short_form_link_at(event->position().toPoint());
    if (event->button() != Qt::LeftButton || link.isEmpty()) {
        event->ignore();
        return;
    }
    // The same choice QLabel makes for links in its own text: open it directly or leave it to
    // whoever listens to the signal.
    if (openExternalLinks())
        QDesktopServices::openUrl(QUrl(link));
    else
        emit linkActivated(link);
}

}  // namespace nightloom
