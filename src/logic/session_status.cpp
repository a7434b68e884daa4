/*
 * Gathers the session's state, newest frames and adjustable settings into the JSON members that
 * describe it to a page. Values are read from the live data, the enhancement stages and the
 * configuration at the moment of the call; nothing is kept between calls.
 */
#include "session_status.h"

#include "core/config.h"
#include "model/live_data.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
// Keeps two decimals: 2.347 becomes 234.7, then 235, then 2.35. A missing value becomes JSON null,
// so it cannot be mistaken for a measured zero.
QJsonValue rounded(std::optional<double> value) {
    return value ? QJsonValue(std::round(*value * 100) / 100) : QJsonValue(QJsonValue::Null);
}

QString status_code(const Session& session) {
    if (session.is_running()) return QStringLiteral("running");
    if (session.is_paused()) return QStringLiteral("paused");
    return QStringLiteral("stopped");
}
}  // namespace

JsonMembers session_status_members(const DynamicData& live_data, const AdjustableStages& stages) {
    const FrameLog& frames = live_data.frame_log();
    const auto& reports = frames.reports();
    QJsonArray recent;
    // Capping the step back at the log's length keeps the iterator within it: with 3 reports all 3
    // are listed, with 12 the last 5, oldest first.
    for (auto it = reports.end() - std::min<std::ptrdiff_t>(STATUS_RECENT_FRAMES, std::ssize(reports));
         it != reports.end(); ++it)
        recent.append(QJsonObject{{QStringLiteral("frame"), it->frame},
                                  {QStringLiteral("verdict"), verdict_code(it->verdict)},
                                  {QStringLiteral("fwhm"), rounded(it->quality.fwhm)}});
    return {{QStringLiteral("SESSION"), status_code(live_data.session)},
            {QStringLiteral("LAST_FRAMES"), recent},
            {QStringLiteral("STRETCH"), std::round(stages.autostretch->parameters().strength->number() * 1000) / 1000},
            {QStringLiteral("BACKGROUND"), stages.background->parameters().active->flag()},
            {QStringLiteral("ANNOTATIONS"), config::get_show_annotations()},
            {QStringLiteral("NIGHT"), config::get_night_mode_active()},
            {QStringLiteral("REMOTE"), config::get_remote_control()}};
}

}  // namespace nightloom
