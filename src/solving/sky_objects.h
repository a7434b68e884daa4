#pragma once
// The deep-sky objects of a solved field: the OpenNGC catalogue compiled into libastrometry (NGC
// and IC objects with their Messier numbers and common names; its data is CC-BY-SA 4.0).

#include "solving/plate_solution.h"

#include <string>
#include <vector>

namespace nightloom::solving {

struct SkyObject {
    std::string name;  // the best label: "M 31 Andromeda Galaxy", "NGC 7000 North America Nebula", "IC 434"
    SkyPosition sky;
    PixelPosition pixel;
    double size_arcmin = 0;  // the catalogue's largest dimension; 0 when it gives none
    double radius_px = 0;    // half of it in the picture
};

// Objects whose centre falls inside the picture, largest first.
std::vector<SkyObject> objects_in_field(const PlateSolution& solution);

}  // namespace nightloom::solving
