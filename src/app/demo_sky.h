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

}  // namespace nightloom::demo_sky
