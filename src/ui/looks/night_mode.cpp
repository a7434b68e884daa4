#include "night_mode.h"

#include "night_style.h"

#include "core/system_resources.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <optional>

namespace nightloom::night_mode {

namespace {
bool active_now = false;

// The palette of the platform's look, taken before night mode first changed it.
std::optional<QPalette>& day_palette() {
    static std::optional<QPalette> palette;
    return palette;
}

// The style name of the platform's look, taken before night mode first changed it.
QString& day_style_name() {
    static QString name;
    return name;
}

// The style sheet cannot reach every role: links, selections, the filled part of the sliders,
// and the faces, bevels and disabled texts that the style shades from the palette (lighter
// than the style sheet's colours when left to the day palette) are drawn from it.
QPalette night_palette(QPalette palette) {
    const QColor dim_red(0x66, 0x00, 0x00);
    const QColor face(0x22, 0x22, 0x22);
    const QColor raised(0x33, 0x33, 0x33);
    const QColor edge(0x44, 0x44, 0x44);
    const QColor shade(0x11, 0x11, 0x11);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? edge : NIGHT_RED;
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(group, role, face);
        palette.setColor(group, QPalette::AlternateBase, raised);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::PlaceholderText, edge);
        palette.setColor(group, QPalette::Light, edge);
        palette.setColor(group, QPalette::Midlight, raised);
        palette.setColor(group, QPalette::Mid, raised);
        palette.setColor(group, QPalette::Dark, shade);
        palette.setColor(group, QPalette::Shadow, shade);
        palette.setColor(group, QPalette::Link, NIGHT_RED);
        palette.setColor(group, QPalette::LinkVisited, NIGHT_RED);
        palette.setColor(group, QPalette::Highlight, dim_red);
        palette.setColor(group, QPalette::HighlightedText, NIGHT_RED);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0x22, 0x22, 0x22));
        palette.setColor(group, QPalette::ToolTipText, NIGHT_RED);
    }
    return palette;
}
}  // namespace

void set_active(bool active) {
    if (!day_palette()) {
        day_palette() = QApplication::palette();
        day_style_name() = QApplication::style()->name();
    }
    active_now = active;
    // The application owns and deletes the style it replaces, so each switch builds a new one.
    if (QStyle* platform_style = QStyleFactory::create(day_style_name()))
        QApplication::setStyle(active ? new NightStyle(platform_style) : platform_style);
    QApplication::setPalette(active ? night_palette(*day_palette()) : *day_palette());
    qApp->setStyleSheet(active ? get_text_content_of_resource(QStringLiteral(":/main/main.css")) : QString());
}

bool is_active() { return active_now; }

QImage red_tinted(const QImage& picture) {
    if (picture.isNull()) return picture;
    // The lightness as an index into a ramp of reds: one conversion, no loop over pixels here.
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage tinted(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine(), QImage::Format_Indexed8);
    QList<QRgb> ramp(256);
    for (int level = 0; level < 256; ++level) ramp[level] = qRgb(level * NIGHT_RED.red() / 255, 0, 0);
    tinted.setColorTable(ramp);
    // Deep copies: the indexed image above only borrows the grey pixels.
    if (!picture.hasAlphaChannel()) return tinted.convertToFormat(QImage::Format_RGB32);
    QImage with_alpha = tinted.convertToFormat(QImage::Format_ARGB32);
    with_alpha.setAlphaChannel(picture.convertToFormat(QImage::Format_Alpha8));
    return with_alpha;
}

}  // namespace nightloom::night_mode
