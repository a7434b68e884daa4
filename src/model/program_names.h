#pragma once
// The program's version and the names of the files it writes.

#include <QString>

namespace nightloom {

extern const QString VERSION;
inline const QString IMAGE_SAVE_TYPE_TIFF = QStringLiteral("tiff");
inline const QString IMAGE_SAVE_TYPE_PNG = QStringLiteral("png");
inline const QString IMAGE_SAVE_TYPE_JPEG = QStringLiteral("jpg");
inline const QString STACKED_IMAGE_FILE_NAME_BASE = QStringLiteral("stack_image");
inline const QString WEB_SERVED_IMAGE_FILE_NAME_BASE = QStringLiteral("web_image");
inline const QString LINEAR_STACK_FILE_NAME_BASE = QStringLiteral("stack_linear");

}  // namespace nightloom
