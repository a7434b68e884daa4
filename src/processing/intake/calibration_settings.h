#pragma once
// The settings the calibration stages follow, taken when a session starts: the preferences
// change them only between sessions, so the frames of one session are all calibrated alike.

#include <QString>

namespace nightloom {

struct CalibrationSettings {
    // The bayer_pattern setting's value for "the pattern the file tells".
    static inline const QString AUTO_PATTERN = QStringLiteral("AUTO");

    bool remove_hot_pixels = false;
    bool subtract_dark = false;
    QString master_dark_path;
    bool divide_by_flat = false;
    QString master_flat_path;
    // A pattern that overrides the files' own (and debayers frames that tell none), or AUTO.
    QString bayer_pattern = AUTO_PATTERN;

    // The settings as they are now.
    static CalibrationSettings current();
};

}  // namespace nightloom
