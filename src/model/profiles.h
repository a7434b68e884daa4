#pragma once
// Running profiles: how the workers are tuned for observers (visual) or photographers (photo).

#include <QThread>

#include <optional>
#include <vector>

namespace nightloom {

class RunningProfile {
public:
    const std::vector<double>& ratios() const { return _ratios; }
    int get_pre_process_priority() const { return _pre_process_priority; }
    int get_stacking_priority() const { return _stacking_priority; }
    int get_post_process_priority() const { return _post_process_priority; }
    double get_file_read_size_polling_period() const { return _file_read_size_polling_period; }
    std::optional<bool> is_sigma_clipping_enabled() const { return _sigma_clipping; }
    // Whether colour mosaics are demosaiced with gradient correction (sharper stars, slower)
    // rather than bilinearly.
    bool prefers_sharp_demosaic() const { return _sharp_demosaic; }
    // Whether bad frames are kept out of the stack unless the settings say otherwise: quality
    // first in the photo profile; every frame counts for an observer.
    bool is_quality_gate_enabled_by_default() const { return _quality_gate; }
    // Frames holding decoded pixels of their own at once, each from the start of its reading
    // until its pixels are in the stack. With one, the next frame is read while the one before
    // is combined: enough where the combination (with clipping) takes longer than a reading,
    // and a frame's worth of memory less. With two, the next is read while the one before is
    // aligned too, so that the quick stacking of the visual profile never waits for a reading.
    int frames_in_flight() const { return _frames_in_flight; }
    // Whether frames are warped with the kernel that keeps every star's light and digs no dark
    // ring beside it, at twice the cost, rather than bicubically: a photographer's stack keeps
    // its faint surroundings of bright stars; an observer wants each frame at once.
    bool prefers_bounded_warp() const { return _bounded_warp; }

protected:
    RunningProfile(std::vector<double> ratios, int pre_process_priority, int stacking_priority,
                   int post_process_priority, double file_read_size_polling_period, std::optional<bool> sigma_clipping,
                   bool sharp_demosaic = false, bool quality_gate = false, int frames_in_flight = 2,
                   bool bounded_warp = false);

public:
    RunningProfile();

private:
    std::vector<double> _ratios;
    int _pre_process_priority;
    int _stacking_priority;
    int _post_process_priority;
    double _file_read_size_polling_period;
    std::optional<bool> _sigma_clipping;
    bool _sharp_demosaic;
    bool _quality_gate;
    int _frames_in_flight;
    bool _bounded_warp;
};

class VisualProfile : public RunningProfile {
public:
    VisualProfile();
};

class PhotoProfile : public RunningProfile {
public:
    PhotoProfile();
};

}  // namespace nightloom
