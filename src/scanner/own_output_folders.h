#pragma once
// The work and web folders, as the real places they are once symbolic links are resolved:
// when one of them lies inside the scan folder tree, the images this program writes there must
// never come back as frames.

#include <QString>
#include <QStringList>

namespace nightloom {

class OwnOutputFolders {
public:
    OwnOutputFolders() = default;
    // Folders that do not exist (yet) are left out.
    OwnOutputFolders(const QString& scan_folder, const QStringList& output_folders);

    // True when the file at path was written by this program: it lies in an output folder
    // inside the scan tree, or, when an output folder is the scan folder itself, it carries
    // the name of a stack or web image (or of their temporary files).
    bool contains(const QString& path) const;

private:
    QStringList _inside_scan_tree;  // real paths of output folders below the scan folder
    QStringList _same_as_scan;      // real paths of output folders that are the scan folder
};

}  // namespace nightloom
