#pragma once
// The settings the intake stages follow. The controller builds the stages afresh with a new
// copy whenever the user changes them, so that a change applies from the next frame, and each
// frame is read and calibrated by one set of values throughout.

#include <QString>

namespace nightloom {

struct IntakeSettings {
    // The bayer_pattern setting's value for "the pattern the file tells".
    static inline const QString AUTO_PATTERN = QStringLiteral("AUTO");

    bool remove_hot_pixels = false;
    bool subtract_dark = false;
    QString master_dark_path;
    bool divide_by_flat = false;
    QString master_flat_path;
    // A pattern that overrides the files' own (and debayers frames that tell none), or AUTO.
    QString bayer_pattern = AUTO_PATTERN;
    // A folder of masters chosen for each frame; empty for none. A master file above, in use,
    // wins over the library for its kind.
    QString calibration_library_path;
    double calibration_temperature_tolerance = 2;
    // Which of the file reader's amounts of memory to keep free before a frame is read.
    int preserved_memory_code = 1;

    // The settings as they are now.
    static IntakeSettings current();
};

}  // namespace nightloom
