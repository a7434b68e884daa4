/*
 * Reads a master calibration file and compares the sizes of a dark and a flat, wording each
 * refusal in the translation context of the preferences dialog, so that a run without that dialog
 * gives the same texts.
 */
#include "master_checks.h"

#include "core/messaging.h"
#include "readers/disk_image_reader.h"

#include <QCoreApplication>

namespace nightloom {

namespace {
QString translated(const char* text) { return QCoreApplication::translate("PreferencesDialog", text); }

QString size_text(const Image& image) { return QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()); }
}  // namespace

// Gives nullptr and fills *problem for an empty path, an unreadable file or an image without
// pixels; on success *problem stays as it was.
ImagePtr read_master(const QString& role, const QString& path, QString* problem) {
    ImagePtr image = path.isEmpty() ? nullptr : read_disk_image(path);
    if (!image || image->data.empty()) {
        const char* reason = path.isEmpty()
                                 ? QT_TRANSLATE_NOOP("PreferencesDialog", "Choose your {} or switch it off")
                                 : QT_TRANSLATE_NOOP("PreferencesDialog", "Your {} is not a readable image :\n{}");
        *problem = fill_placeholders(translated(reason), {role, path});
        return nullptr;
    }
    return image;
}

// Gives nothing when the sizes agree. Width and height are compared separately: 4000 x 3000
// against 3000 x 4000 is refused.
std::optional<QString> check_same_size(const Image& dark, const Image& flat) {
    if (dark.width() == flat.width() && dark.height() == flat.height()) return std::nullopt;
    return fill_placeholders(
        translated(QT_TRANSLATE_NOOP("PreferencesDialog",
                                     "Your master dark ({}) and master flat ({}) do not have the same size")),
        {size_text(dark), size_text(flat)});
}

}  // namespace nightloom
