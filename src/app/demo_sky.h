#pragma once
// The sky of `nightloom --demo`, as the simulator draws it: a colour camera whose mount's
// periodic error swings the field slowly about its first position and back, so that every
// frame of a whole night still aligns on the first one.

namespace nightloom::demo_sky {

inline constexpr int WIDTH = 2072;
inline constexpr int HEIGHT = 1411;
inline constexpr int SECONDS_BETWEEN_FRAMES = 2;
inline constexpr int FRAME_COUNT = 18000;  // ten hours
// Largest step from one frame to the next, and the swing's period (ten minutes).
inline constexpr double DRIFT_PX = 1.5;
inline constexpr double ROTATION_DEG = 0.02;
inline constexpr int WANDER_PERIOD_FRAMES = 300;
// Where the camera points when the index files give the real stars: 2.5 degrees wide, north up,
// the Orion Nebula (83.82, -5.39) a tenth of the width east of the centre.
inline constexpr double FIELD_WIDTH_DEG = 2.5;
inline constexpr double CENTRE_RA_DEG = 83.5676;
inline constexpr double CENTRE_DEC_DEG = -5.3559;

}  // namespace nightloom::demo_sky
