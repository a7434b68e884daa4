#pragma once
// The application's style at night: the platform's look with every icon it hands out (message
// box signs, file dialog folders and view buttons, disabled and selected variants alike) turned
// to shades of the night red. Icons are the one thing neither a style sheet nor a palette reaches.

#include <QProxyStyle>

namespace nightloom::night_mode {

class NightStyle : public QProxyStyle {
public:
    // Takes ownership of base, as QProxyStyle does.
    explicit NightStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;
};

// The icon in shades of red at every size it offers (or common sizes for a scalable one).
QIcon red_tinted(const QIcon& icon);

}  // namespace nightloom::night_mode
