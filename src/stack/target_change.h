#pragma once
// Whether a frame shows another target than the stack it comes to: it names another one
// (OBJECT), or it points elsewhere by more than the field is wide. The mount's word for where it
// points is rough, and a dither or a meridian flip moves it a little: only a move that leaves
// the field behind is taken for a new target.

#include "model/image.h"
#include "stacking_settings.h"

#include <QString>

#include <optional>

namespace nightloom {

// Where a stack points, and how far a frame may lie from it and still show the same field.
struct StackPointing {
    double ra_deg = 0;   // J2000
    double dec_deg = 0;  // J2000
    double field_deg = 0;  // the field's larger side
    // The field's size was known neither from the frame nor from the settings.
    bool field_assumed = false;
};

// The field taken when nothing tells how large the frames are on the sky: a small telescope's,
// and far less than a mount moves between two targets.
inline constexpr double ASSUMED_FIELD_DEG = 1.0;

// The pointing of a stack begun on this frame: from its header's RA and Dec (or its WCS), its
// field from the WCS's scale, else from the pixel size and focal length of the frame or of the
// settings, else from the settings' pixel scale, else assumed. Nothing when the frame tells no
// pointing.
std::optional<StackPointing> pointing_of(const Image& reference, const OpticsDefaults& optics);

// Angle on the sky between the frame's pointing and the stack's, degrees; nothing when the
// frame tells none.
std::optional<double> distance_deg(const StackPointing& stack, const Image& frame);

// Why the frame starts a stack of another target ("a new target: M 31", or "a new target at
// RA 00h 42m 44.3s Dec +41° 16′ 09″" for one it does not name); nothing when it is the stack's.
std::optional<QString> another_target(const Image& stack, const std::optional<StackPointing>& pointing,
                                      const Image& frame);

// The target a stack shows, for folders and the log: its name, else where it lies, else
// "target".
QString target_name(const QString& object, const std::optional<StackPointing>& pointing);

// How a target is named where it has no name of its own: "RA 00h 42m 44.3s Dec +41° 16′ 09″".
QString sky_position_text(double ra_deg, double dec_deg);

}  // namespace nightloom
