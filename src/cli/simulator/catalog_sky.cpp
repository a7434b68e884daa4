/*
 * Places catalogue stars on a simulated frame: the pointing becomes a plate solution, which gives
 * both the radius to search and each star's pixel, and the magnitude becomes a flux.
 */
#include "cli/simulator/catalog_sky.h"

#include "cli/common/field_solving.h"
#include "core/errors.h"
#include "solving/catalog_stars.h"

#include <cmath>

namespace nightloom::simulator {

namespace {
constexpr double REFERENCE_MAGNITUDE = 10.0;
constexpr double REFERENCE_FLUX = 40000.0;  // electrons
}  // namespace

solving::PlateSolution first_frame_projection(const CatalogPointing& pointing, cv::Size frame_size) {
    // Arcseconds per pixel: 2 degrees across 3600 pixels give 2.
    const double scale = pointing.field_width_deg * 3600.0 / frame_size.width;
    return solving::pointing(pointing.centre, scale, pointing.position_angle_deg, false, frame_size.width,
                             frame_size.height);
}

std::shared_ptr<const std::vector<FixedStar>> catalog_stars_in_view(const CatalogPointing& pointing,
                                                                    cv::Size frame_size) {
    const solving::IndexSet& indexes = cli::command_line_indexes();
    if (indexes.empty())
        throw NightloomException(QStringLiteral("no catalogue stars"), QString::fromStdString(indexes.missing_text()));
    const solving::PlateSolution projection = first_frame_projection(pointing, frame_size);
    // Half the diagonal, so that the search circle reaches the corners: a field of 3 by 4 degrees
    // needs 2.5.
    const double reach = std::hypot(projection.width_deg(), projection.height_deg()) / 2;
    auto stars = std::make_shared<std::vector<FixedStar>>();
    for (const solving::CatalogStar& star : solving::catalog_stars(indexes, pointing.centre, reach)) {
        const auto pixel = projection.pixel_at(star.sky);
        if (!pixel) continue;
        // Each 2.5 magnitudes fainter is a tenth of the flux: magnitude 12.5 gives 4000 electrons,
        // magnitude 7.5 gives 400000.
        stars->push_back({{pixel->x, pixel->y}, REFERENCE_FLUX * std::pow(10.0, -0.4 * (star.magnitude - REFERENCE_MAGNITUDE))});
    }
    return stars;
}

}  // namespace nightloom::simulator
