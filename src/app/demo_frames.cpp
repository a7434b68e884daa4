/*
 * Thins a folder to its last files in name order; a removal that fails isn't counted or retried.
 */
#include "demo_frames.h"

#include <QDir>

namespace nightloom {

int remove_all_but_newest(const QString& folder, int kept) {
    QDir scan(folder);
    const QStringList frames = scan.entryList(QDir::Files, QDir::Name);
    int removed = 0;
    for (int i = 0; i + kept < frames.size(); ++i) removed += scan.remove(frames[i]) ? 1 : 0;
    return removed;
}

}  // namespace nightloom
