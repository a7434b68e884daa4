#pragma once
// Combines calibration frames into a master, a strip of rows at a time from every frame, so
// that memory stays the same whatever the number of frames.

#include "calibration/frame_facts.h"
#include "calibration/master_kind.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace nightloom {

struct MasterRequest {
    MasterKind kind = MasterKind::dark;
    QStringList frames;  // FITS files
    QString output;      // the master's FITS file, written through a temporary name
    double kappa = 3;
    // Flats only: the bias or dark-flat master taken off each frame before it is combined.
    QString offset_master;
    // Called after every strip with the rows done and the rows in all.
    std::function<void(int done, int total)> progress;
    // Set from another thread to stop: nothing is written, and make_master throws.
    const std::atomic<bool>* cancel = nullptr;
    // What the strips of all frames may take at once.
    std::int64_t strip_bytes = std::int64_t{160} << 20;
};

class MasterCancelled : public CalibrationError {
public:
    MasterCancelled() : CalibrationError(QStringLiteral("cancelled")) {}
};

// Checks that the frames agree, combines them by sigma-clipped mean, writes the master and
// gives its header's figures. Darks, biases and dark-flats stay in ADU; flats have the offset
// master taken off, each frame is brought to one level, and every colour of the Bayer pattern
// is normalised to 1. Throws CalibrationError naming the file and the reason.
FrameFacts make_master(const MasterRequest& request);

}  // namespace nightloom
