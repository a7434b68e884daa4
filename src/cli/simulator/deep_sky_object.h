#pragma once
// A deep-sky scene drawn from seeded noise, needing no outside data: an emission nebula glowing
// in hydrogen red with an oxygen-teal heart, torn by dark dust lanes, a small tilted spiral
// galaxy beside it, and the orange glow of a town rising from one corner of the frame.
//
// Everything is faint: in one frame the nebula's brightest parts stand a few noise levels above
// the sky and the rest is lost in the noise, so a stack of a few tens of frames is needed to see
// its colours and filaments, and background extraction to see them against the town's glow.

#include "cli/simulator/picture_sky.h"

#include <cstdint>

namespace nightloom::simulator {

// Electrons per frame at the nebula's brightest hydrogen emission (the sky gives 1000).
inline constexpr double DEEP_SKY_PEAK = 220.0;
// Electrons per frame of the town's glow at its corner of the frame, falling to none at the
// opposite corner.
inline constexpr double TOWN_GLOW = 450.0;

// The scene for frames of frame_size, the same for the same seed.
DrawnSky deep_sky_object(cv::Size frame_size, std::uint64_t seed);

}  // namespace nightloom::simulator
