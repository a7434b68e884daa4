/*
 * Looks the label up on each call; mean shares the final return with any value outside the
 * enumerators.
 */
#include "stacking_mode.h"

#include <QCoreApplication>

namespace nightloom {

QString label_of(StackingMode mode) {
    switch (mode) {
        case StackingMode::sum: return QCoreApplication::translate("I18n", "sum");
        case StackingMode::mean: break;
    }
    return QCoreApplication::translate("I18n", "mean");
}

}  // namespace nightloom
