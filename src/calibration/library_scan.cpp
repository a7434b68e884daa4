/*
 * Lists a folder's FITS files by name, reads each header and keeps those whose image type names a
 * master. One bad file does not end the scan: its error text is collected and the loop goes on.
 */
#include "library_scan.h"

#include <QDir>

namespace nightloom {

LibraryScan scan_library(const QString& folder) {
    LibraryScan scan;
    const QDir directory(folder);
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = file.absoluteFilePath();
        // Half-written masters (this program's own included) wait under a temporary name.
        if (!is_fits_path(path) || file.fileName().startsWith(QLatin1String("tmp"))) continue;
        try {
            FrameFacts facts = read_frame_facts(path);
            // Lights and single calibration frames give no kind here and are dropped without a
            // message.
            if (const auto kind = master_kind_of_image_type(facts.image_type))
                scan.masters.push_back({*kind, std::move(facts)});
        } catch (const CalibrationError& error) {
            scan.unreadable << error.text();
        }
    }
    return scan;
}

}  // namespace nightloom
