#pragma once
// The real sky for simulated frames: the stars of the installed astrometric index files where
// a camera of a given field, pointed at a given place and turned by a given angle, would see
// them in its first frame.

#include "cli/simulator/star_field.h"
#include "solving/plate_solution.h"

#include <memory>
#include <vector>

namespace nightloom::simulator {

struct CatalogPointing {
    solving::SkyPosition centre;
    double field_width_deg = 1.5;
    double position_angle_deg = 0;  // of the picture's up, east of north
};

// The projection frame 0 is drawn through.
solving::PlateSolution first_frame_projection(const CatalogPointing& pointing, cv::Size frame_size);

// Stars in frame 0 coordinates, brighter ones giving more light (a tenth-magnitude star 40000
// electrons). Throws NightloomException when no index files are installed.
std::shared_ptr<const std::vector<FixedStar>> catalog_stars_in_view(const CatalogPointing& pointing,
                                                                    cv::Size frame_size);

}  // namespace nightloom::simulator
