#pragma once
// Calibrates each frame by the masters of the calibration library that fit it (see
// calibration/master_choice.h): the dark (scaled by exposure over a bias when no dark of the
// frame's exposure is there), then the flat. A kind whose single master file is in use is left
// to its own stage. What is chosen is logged whenever it changes; a frame that nothing fits is
// warned of once and goes on uncalibrated.

#include "calibration/library_scan.h"
#include "processing/intake/intake_settings.h"
#include "processing/intake/master_file.h"
#include "workers/pipeline.h"

#include <QDateTime>
#include <QSet>

namespace nightloom {

class LibraryCalibration : public ImageProcessor {
public:
    explicit LibraryCalibration(IntakeSettings settings);
    ImagePtr process_image(const QueueItem& item) override;

private:
    const std::vector<LibraryMaster>& _masters();
    void _subtract_dark(Image& image, const FrameFacts& facts);
    void _divide_by_flat(Image& image, const FrameFacts& facts);
    // The master read (again only when its file changed), or nothing when it cannot be applied
    // to the frame: unreadable, or of another shape or pattern.
    ImagePtr _applicable(MasterFile& file, const LibraryMaster& master, const Image& image);
    void _note_choice(const QString& kind, const QString& choice);
    void _note_nothing_fits(const QString& kind, const char* warning, const FrameFacts& facts);

    const IntakeSettings _settings;
    const bool _darks;
    const bool _flats;
    LibraryScan _scan;
    QDateTime _scanned_folder_time;
    bool _scanned = false;
    QSet<QString> _reported;  // unreadable files and kinds that nothing fitted, warned of once
    QHash<QString, QString> _last_choice;
    MasterFile _dark_file;
    MasterFile _bias_file;
    MasterFile _flat_file;
    ImagePtr _levelled_flat;  // the flat whose median _flat_level is: a pass over a whole frame
    float _flat_level = 0;
};

// The frame's figures: from its FITS header when it has one, else what the image tells.
FrameFacts facts_of_frame(const Image& image);

// frame - (bias + (dark - bias) * scale), or frame - dark without a bias, in floating point,
// clipped at 0 and back in the frame's element type (rounded).
cv::Mat subtract_scaled_dark(const cv::Mat& frame, const cv::Mat& dark, const cv::Mat& bias, double scale);

}  // namespace nightloom
