#include "fonts.h"

#include <QFontDatabase>

namespace nightloom {

QFont monospace_font(const QStringList& preferred_families) {
    for (const QString& family : preferred_families)
        if (QFontDatabase::hasFamily(family)) return QFont(family);
    // A missing family is otherwise replaced by the default proportional one.
    QFont fixed;
    fixed.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    fixed.setStyleHint(QFont::Monospace);
    return fixed;
}

}  // namespace nightloom
