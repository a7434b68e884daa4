/*
 * Lists a scan of the library folder in a tree: the readable masters first, then the files that
 * could not be read, or a single row telling why there is nothing to list. Each call clears the
 * tree and scans again.
 */
#include "calibration_library_view.h"

#include "calibration/library_scan.h"
#include "ui/dialogs/make_master_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTreeWidget>

namespace nightloom {

void show_calibration_library(QTreeWidget* tree, const QString& folder) {
    tree->clear();
    if (folder.isEmpty()) return;
    const auto add_row = [tree](const QString& kind, const QString& file, const QString& figures) {
        // Built with the tree as parent, the row is appended to it and owned by it, and the next
        // clear() deletes it.
        auto* row = new QTreeWidgetItem(tree, {kind, file, figures});
        row->setToolTip(2, figures);
    };
    if (!QFileInfo(folder).isDir()) {
        add_row(QCoreApplication::translate("CalibrationLibrary", "none"), folder,
                QCoreApplication::translate("CalibrationLibrary", "no such folder"));
        return;
    }
    const LibraryScan scan = scan_library(folder);
    for (const LibraryMaster& master : scan.masters)
        add_row(master.facts.image_type, QFileInfo(master.facts.path).fileName(), master_figures_text(master.facts));
    // Split at the first ": " only: "a.fits: header: too short" gives the file "a.fits" and the
    // reason "header: too short".
    for (const QString& problem : scan.unreadable)
        add_row(QCoreApplication::translate("CalibrationLibrary", "unreadable"), problem.section(QStringLiteral(": "), 0, 0),
                problem.section(QStringLiteral(": "), 1));
    if (scan.masters.empty() && scan.unreadable.isEmpty())
        add_row(QCoreApplication::translate("CalibrationLibrary", "none"), QString(),
                QCoreApplication::translate("CalibrationLibrary", "no masters in this folder yet"));
    for (int column = 0; column < 2; ++column) tree->resizeColumnToContents(column);
}

}  // namespace nightloom
