/*
 * Turns a mode name, or the profile's own choice when the name is empty, into a stacking mode and
 * a clipping flag.
 */
#include "cli/common/stacking_choice.h"

namespace nightloom::cli {

bool is_stacking_choice_name(const QString& name) {
    return name == QLatin1String("mean") || name == QLatin1String("clip") || name == QLatin1String("sum");
}

std::optional<StackingChoice> stacking_choice(const QString& name, const RunningProfile& profile) {
    const QString chosen = !name.isEmpty()                                       ? name
                           : profile.is_sigma_clipping_enabled().value_or(false) ? QStringLiteral("clip")
                                                                                 : QStringLiteral("mean");
    // Without this check an unknown name would pass as the mean below.
    if (!is_stacking_choice_name(chosen)) return std::nullopt;
    // "clip" is mean mode too, told apart by the flag alone.
    const StackingMode mode = chosen == QLatin1String("sum") ? StackingMode::sum : StackingMode::mean;
    return StackingChoice{chosen, mode, chosen == QLatin1String("clip")};
}

}  // namespace nightloom::cli
