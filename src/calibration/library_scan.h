#pragma once
// The masters of a library folder, found by their headers (IMAGETYP naming a master); other
// files are passed over, and files that cannot be read are named so the user can mend them.

#include "calibration/master_choice.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace nightloom {

struct LibraryScan {
    std::vector<LibraryMaster> masters;
    QStringList unreadable;  // "name: reason", one a file
};

// The FITS files right in folder (not below it), by name.
LibraryScan scan_library(const QString& folder);

}  // namespace nightloom
