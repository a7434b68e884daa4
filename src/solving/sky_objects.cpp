/*
 * Walks the whole built-in catalogue and keeps the entries that project into the picture. A cheap
 * distance test comes first, then the projection, and only entries that pass both get a label
 * built.
 */
#include "solving/sky_objects.h"

#include "solving/astrometry_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nightloom::solving {

namespace {

// A Messier number comes before the NGC or IC one, and the first common name after it.
std::string best_label(ngc_entry* entry) {
    // The first name is taken as the designation. NGC 224, M 31, Andromeda Galaxy gives "M 31
    // Andromeda Galaxy".
    sl* names = ngc_get_names(entry, nullptr);
    std::string designation, messier, common;
    for (std::size_t i = 0; i < sl_size(names); ++i) {
        const char* name = sl_get(names, i);
        if (i == 0)
            designation = name;
        else if (std::strncmp(name, "M ", 2) == 0)
            messier = name;
        else if (common.empty())
            common = name;
    }
    // The strings above are copies, so the list and its names can go now.
    sl_free2(names);
    std::string label = messier.empty() ? designation : messier;
    return common.empty() ? label : label + " " + common;
}

}  // namespace

std::vector<SkyObject> objects_in_field(const PlateSolution& solution) {
    std::vector<SkyObject> objects;
    const SkyPosition centre = solution.centre();
    // Beyond the circle round the picture nothing can fall inside it: no projection needed.
    const double reach = std::hypot(solution.width_deg(), solution.height_deg());
    const double scale_arcmin = solution.scale_arcsec() / 60.0;
    const int count = ngc_num_entries();
    for (int i = 0; i < count; ++i) {
        ngc_entry* entry = ngc_get_entry(i);
        const SkyPosition sky{entry->ra, entry->dec};
        // The reach is the full diagonal, about twice the distance from centre to corner, which
        // leaves a margin for distortion.
        if (separation_deg(centre, sky) > reach) continue;
        const auto pixel = solution.pixel_at(sky);
        // Whole numbers are pixel centres, so a picture 100 wide spans -0.5 to 99.5.
        if (!pixel || pixel->x < -0.5 || pixel->y < -0.5 || pixel->x > solution.width() - 0.5 ||
            pixel->y > solution.height() - 0.5)
            continue;
        // A NaN size would also break the ordering the sort relies on.
        const double size = std::isfinite(entry->size) && entry->size > 0 ? entry->size : 0.0;
        // At 2 arcseconds per pixel, a 10 arcminute object gets a radius of 150 pixels.
        objects.push_back({best_label(entry), sky, *pixel, size, size / 2.0 / scale_arcmin});
    }
    // Equal sizes fall back to the name, which keeps the order repeatable.
    std::sort(objects.begin(), objects.end(), [](const SkyObject& a, const SkyObject& b) {
        return a.size_arcmin != b.size_arcmin ? a.size_arcmin > b.size_arcmin : a.name < b.name;
    });
    return objects;
}

}  // namespace nightloom::solving
