#pragma once
// Calibration frames of the simulated sensor written as the capture software writes them.

#include "calibration/frame_facts.h"
#include "cli/simulator/sensor.h"

#include <QDir>
#include <QStringList>

namespace calibration_test {

inline const cv::Size SIZE{240, 160};

struct Frames {
    nightloom::simulator::CalibrationFrameKind kind = nightloom::simulator::CalibrationFrameKind::dark;
    nightloom::simulator::SensorConditions conditions;
    int count = 8;
    bool mosaic = true;
    cv::Size size = SIZE;
    int first_index = 0;
};

// Writes the frames into folder as <kind>_<n>.fits; gives their paths.
QStringList write_frames(const QDir& folder, const Frames& frames);

// A FITS file's pixels as floats (planes * height rows).
cv::Mat read_pixels(const QString& path);

}  // namespace calibration_test
