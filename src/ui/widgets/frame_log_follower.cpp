#include "frame_log_follower.h"

namespace nightloom {

FrameLogChanges FrameLogFollower::follow(const FrameLog& log) {
    const std::vector<FrameReport>& reports = log.reports();
    FrameLogChanges changes;
    changes.restarted = reports.size() < _seen || (_seen > 0 && reports[_seen - 1].identity() != _newest_seen_frame);
    if (changes.restarted) {
        _seen = 0;
        _stacked.clear();
    }
    changes.first_new = _seen;
    // Only the newest stacked frames can have been dropped since: the thousands before them
    // are not looked at.
    while (!_stacked.empty() && !is_stacked(reports[_stacked.back()].verdict)) {
        changes.changed.push_back(_stacked.back());
        _stacked.pop_back();
    }
    for (std::size_t index = _seen; index < reports.size(); ++index)
        if (is_stacked(reports[index].verdict)) _stacked.push_back(index);
    _seen = reports.size();
    if (_seen > 0) _newest_seen_frame = reports[_seen - 1].identity();
    return changes;
}

}  // namespace nightloom
