#pragma once
// A frame's figures and verdict as the command-line tools print them, and the printer that
// tells each new report of a running session on the standard output.

#include "logic/controller.h"
#include "model/frame_quality.h"

#include <QJsonObject>

#include <cstdio>

namespace nightloom::cli {

// {"verdict": "accepted", "reason": …, "stars": 48, "fwhm": 3.41, "fwhm_arcsec": …,
//  "eccentricity": 0.12, "background": [...], "noise": [...], "matches": 31, "shift": [dx, dy],
//  "rotation": 0.02, "transparency": 0.97, "transparency_baseline": 0.52}; the figures that are
//  not known are left out (the baseline in a stack continued on another night only).
QJsonObject frame_report_json(const FrameReport& report);

// One JSON line per frame report, with the frame's name, as the session's frame log grows.
class FrameReportPrinter : public ModelObserver {
public:
    // The log is the live data's, which the controller fills before it tells its observers.
    FrameReportPrinter(const FrameLog& frames, std::FILE* output) : _frames(frames), _output(output) {}
    void update_display(bool image_only) override;
    // The reports in the log now are not printed.
    void skip_told_before() { _printed = _frames.reports().size(); }

private:
    const FrameLog& _frames;
    std::FILE* _output;
    std::size_t _printed = 0;
};

}  // namespace nightloom::cli
