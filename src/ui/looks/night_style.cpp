#include "night_style.h"

#include "night_mode.h"

#include <QPixmap>

namespace nightloom::night_mode {

namespace {
// Sizes a scalable icon is rendered at: those that menus, buttons, message boxes and the file
// dialog's views ask for.
constexpr int SCALABLE_SIZES[] = {16, 22, 24, 32, 48, 64};

QPixmap red_tinted(const QPixmap& pixmap) {
    if (pixmap.isNull()) return pixmap;
    QPixmap tinted = QPixmap::fromImage(night_mode::red_tinted(pixmap.toImage()));
    tinted.setDevicePixelRatio(pixmap.devicePixelRatio());
    return tinted;
}
}  // namespace

QIcon red_tinted(const QIcon& icon) {
    if (icon.isNull()) return icon;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        for (const int side : SCALABLE_SIZES) sizes.append(QSize(side, side));
    QIcon tinted;
    for (const QSize& size : sizes)
        for (const QIcon::State state : {QIcon::Off, QIcon::On})
            tinted.addPixmap(red_tinted(icon.pixmap(size, QIcon::Normal, state)), QIcon::Normal, state);
    return tinted;
}

NightStyle::NightStyle(QStyle* base) : QProxyStyle(base) {}

QIcon NightStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    return red_tinted(QProxyStyle::standardIcon(icon, option, widget));
}

QPixmap NightStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    return red_tinted(QProxyStyle::standardPixmap(icon, option, widget));
}

// Disabled and selected icons are derived from the normal ones by the base style, which lightens
// or greys them: tinted again so they stay within the night red too.
QPixmap NightStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const {
    return red_tinted(QProxyStyle::generatedIconPixmap(mode, pixmap, option));
}

}  // namespace nightloom::night_mode
