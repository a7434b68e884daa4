#pragma once
// The viewer files that every web server start copies from the resources into the web folder.

#include <QString>
#include <QStringList>

namespace nightloom {

// The viewer's button images, copied from ":/webicons/" into the folder "icons", in this order.
inline const QStringList WEB_ICON_NAMES{
    QStringLiteral("fullpage_grouphover.png"), QStringLiteral("fullpage_hover.png"),
    QStringLiteral("fullpage_pressed.png"),    QStringLiteral("fullpage_rest.png"),
    QStringLiteral("home_grouphover.png"),     QStringLiteral("home_hover.png"),
    QStringLiteral("home_pressed.png"),        QStringLiteral("home_rest.png"),
    QStringLiteral("zoomin_grouphover.png"),   QStringLiteral("zoomin_hover.png"),
    QStringLiteral("zoomin_pressed.png"),      QStringLiteral("zoomin_rest.png"),
    QStringLiteral("zoomout_grouphover.png"),  QStringLiteral("zoomout_hover.png"),
    QStringLiteral("zoomout_pressed.png"),     QStringLiteral("zoomout_rest.png"),
};

// Copies a compiled-in resource to target_path: a file already there is deleted first, and
// the copy gets the permissions 0644. Throws std::system_error.
void copy_web_resource(const QString& resource, const QString& target_path);

// index.html, favicon.ico, openseadragon.min.js and icons/ with the 16 button images, each
// replacing the file of the same name. Throws std::system_error.
void install_viewer_files(const QString& web_folder);

}  // namespace nightloom
