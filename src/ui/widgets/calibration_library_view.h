#pragma once
// The masters of the calibration library as the preferences list them: kind, file and
// figures, and the files that cannot be read, named.

#include <QString>

class QTreeWidget;

namespace nightloom {

// Fills tree (three columns) with the masters found in folder; empty for none.
void show_calibration_library(QTreeWidget* tree, const QString& folder);

}  // namespace nightloom
