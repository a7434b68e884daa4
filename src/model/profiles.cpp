/*
 * Fixes every tuning value at construction: the derived profiles pass their literals to the
 * protected constructor, and the getters return them unchanged, as there are no setters.
 */
#include "profiles.h"

#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

RunningProfile::RunningProfile(std::vector<double> ratios, int pre_process_priority, int stacking_priority,
                               int post_process_priority, double file_read_size_polling_period,
                               std::optional<bool> sigma_clipping, bool sharp_demosaic, bool quality_gate,
                               int frames_in_flight, bool bounded_warp)
    : _ratios(std::move(ratios)),
      _pre_process_priority(pre_process_priority),
      _stacking_priority(stacking_priority),
      _post_process_priority(post_process_priority),
      _file_read_size_polling_period(file_read_size_polling_period),
      _sigma_clipping(sigma_clipping),
      _sharp_demosaic(sharp_demosaic),
      _quality_gate(quality_gate),
      _frames_in_flight(frames_in_flight),
      _bounded_warp(bounded_warp) {}

// Leaves sigma clipping undecided (nullopt) and the ratios empty; the trailing default arguments
// still apply, so frames_in_flight() is 2.
RunningProfile::RunningProfile() : RunningProfile({}, -1, -1, -1, -1, std::nullopt) { NL_TRACE(this); }

// The second try uses 0.33 exactly, not a third.
VisualProfile::VisualProfile()
    : RunningProfile({0.1, 0.33, 1.0}, QThread::HighestPriority, QThread::HighestPriority, QThread::LowPriority, 0.01,
                     false, false, true) {
    NL_TRACE(this);
}

// Names one frame in flight and the bounded warp explicitly, where the visual profile takes the
// default arguments, 2 and false.
PhotoProfile::PhotoProfile()
    : RunningProfile({1.0}, QThread::LowPriority, QThread::LowPriority, QThread::HighestPriority, 1.5, true, true, true,
                     1, true) {
    NL_TRACE(this);
}

}  // namespace nightloom
