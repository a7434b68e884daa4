/*
 * Logs what became of each frame and draws the session's figures from it. The counts are worked
 * out from the verdicts at each call, so changing a verdict in place is enough to keep them right.
 * The name counts are stored instead, and have to change together with the list of reports.
 * Nothing here locks.
 */
#include "frame_quality.h"

#include <algorithm>
#include <numeric>

namespace nightloom {

namespace {
std::optional<double> mean_of(const std::vector<double>& values) {
    // Without this an empty list would divide zero by zero and give NaN instead of no value.
    if (values.empty()) return std::nullopt;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}
}  // namespace

std::optional<double> FrameQuality::sky_level() const { return mean_of(background); }
std::optional<double> FrameQuality::sky_noise() const { return mean_of(noise); }

QString verdict_code(FrameVerdict verdict) {
    switch (verdict) {
        case FrameVerdict::reference: return QStringLiteral("reference");
        case FrameVerdict::accepted: return QStringLiteral("accepted");
        case FrameVerdict::rejected: return QStringLiteral("rejected");
        case FrameVerdict::failed: return QStringLiteral("failed");
        case FrameVerdict::dropped: return QStringLiteral("dropped");
        case FrameVerdict::duplicate: return QStringLiteral("duplicate");
        case FrameVerdict::late: return QStringLiteral("late");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new verdict lacks its code.
    return QString();
}

void FrameLog::add(FrameReport report) {
    if (!report.arrived.isValid()) report.arrived = QDateTime::currentDateTimeUtc();
    // Only a reference is ever reported again, and only while its stack is young.
    const auto stop = _reports.size() > RECENT ? _reports.end() - RECENT : _reports.begin();
    for (auto earlier = _reports.end(); report.revises_earlier && earlier != stop;) {
        --earlier;
        if (earlier->identity() == report.identity() && earlier->verdict == FrameVerdict::reference) {
            // The arrival must be saved before the move overwrites the earlier report. The name
            // count stays, since no frame was added.
            report.arrived = earlier->arrived;
            *earlier = std::move(report);
            return;
        }
    }
    // Counted before the move, which may empty report.frame. A revision that found no earlier
    // reference also ends here, as an entry of its own.
    ++_name_counts[report.frame];
    _reports.push_back(std::move(report));
}

std::optional<QString> FrameLog::mark_last_stacked_dropped() {
    // Searches from the newest back. A dropped frame no longer counts as stacked, so repeated
    // calls take out one frame after another, down to the reference.
    const auto stacked = std::find_if(_reports.rbegin(), _reports.rend(),
                                      [](const FrameReport& report) { return is_stacked(report.verdict); });
    if (stacked == _reports.rend()) return std::nullopt;
    stacked->verdict = FrameVerdict::dropped;
    return stacked->frame;
}

void FrameLog::clear() {
    _reports.clear();
    _name_counts.clear();
    // The earlier nights go as well, so set_earlier_nights() has to come after a clear().
    _earlier_nights.reset();
}

namespace {
int count_of(const std::vector<FrameReport>& reports, std::initializer_list<FrameVerdict> verdicts) {
    return static_cast<int>(std::count_if(reports.begin(), reports.end(), [&](const FrameReport& report) {
        return std::find(verdicts.begin(), verdicts.end(), report.verdict) != verdicts.end();
    }));
}
}  // namespace

// One reference, three accepted and one dropped frame give 4.
int FrameLog::accepted_count() const { return count_of(_reports, {FrameVerdict::reference, FrameVerdict::accepted}); }
int FrameLog::rejected_count() const { return count_of(_reports, {FrameVerdict::rejected}); }
int FrameLog::failed_count() const { return count_of(_reports, {FrameVerdict::failed}); }

std::optional<double> FrameLog::last_fwhm() const {
    // The verdict plays no part: a rejected frame with a measured FWHM counts, and frames without
    // one are passed over.
    for (auto report = _reports.rbegin(); report != _reports.rend(); ++report)
        if (report->quality.fwhm) return report->quality.fwhm;
    return std::nullopt;
}

}  // namespace nightloom
