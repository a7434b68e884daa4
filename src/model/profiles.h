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

protected:
    RunningProfile(std::vector<double> ratios, int pre_process_priority, int stacking_priority,
                   int post_process_priority, double file_read_size_polling_period, std::optional<bool> sigma_clipping,
                   bool sharp_demosaic = false, bool quality_gate = false);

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
