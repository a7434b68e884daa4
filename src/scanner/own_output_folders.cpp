/*
 * Recognises the program's own output by comparing real paths, with symbolic links resolved. The
 * constructor sorts the output folders into those below the scan folder and those equal to it;
 * contains then goes by folder alone for the first kind and also by file name for the second,
 * where frames and output share a folder.
 */
#include "own_output_folders.h"

#include "model/program_names.h"

#include <QDir>
#include <QFileInfo>

namespace nightloom {

namespace {
bool is_within(const QString& path, const QString& folder) {
    // The slash keeps /scan2 from counting as inside /scan; the root folder already ends in one.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}
}  // namespace

OwnOutputFolders::OwnOutputFolders(const QString& scan_folder, const QStringList& output_folders) {
    const QString scan = QFileInfo(scan_folder).canonicalFilePath();
    if (scan.isEmpty()) return;
    for (const QString& folder : output_folders) {
        if (folder.isEmpty()) continue;
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty()) continue;
        if (real == scan)
            _same_as_scan << real;
        else if (is_within(real, scan))
            _inside_scan_tree << real;
        // An output folder above the scan folder, or beside it, receives nothing in the tree.
    }
}

bool OwnOutputFolders::contains(const QString& path) const {
    if (_inside_scan_tree.isEmpty() && _same_as_scan.isEmpty()) return false;
    const QFileInfo file(path);
    // Resolves the folder, not the file, so a linked file is judged by where the link lies.
    const QString folder = file.dir().canonicalPath();
    if (folder.isEmpty()) return false;
    for (const QString& output : _inside_scan_tree)
        if (is_within(folder, output)) return true;
    const QString name = file.fileName();
    return _same_as_scan.contains(folder) &&
           (name.contains(STACKED_IMAGE_FILE_NAME_BASE) || name.contains(WEB_SERVED_IMAGE_FILE_NAME_BASE));
}

}  // namespace nightloom
