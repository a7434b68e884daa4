/*
 * Turns a pre-processed frame into a plate-solving request and a solver's outcome into JSON
 * members, so that the commands share one set of hints, indexes and field names. A caller passes
 * frame_request()'s result, with its own hints put in where it has them, to solve_field() along
 * with command_line_indexes(), then hands the outcome to outcome_json(). The optics come from the
 * configuration, so the settings have to be loaded before a request is made.
 */
#include "cli/common/field_solving.h"

#include "core/config.h"
#include "core/json_text.h"
#include "solving/sky_objects.h"
#include "solving/sky_text.h"

#include <stelmatch/stelmatch.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace nightloom::cli {

// The set is built on the first call and shared until the program ends, so a run over many files
// reads the index folders once, and a run that never solves does not read them.
const solving::IndexSet& command_line_indexes() {
    static const solving::IndexSet indexes(solving::default_index_folders());
    return indexes;
}

solving::OpticsSettings optics_settings() { return {config::get_pixel_size_um(), config::get_focal_length_mm(), 0}; }

// Stars are searched on the detection plane, while the size handed on is the frame's own. Only the
// detector's own error type is caught; anything else passes to the caller.
solving::SolveRequest frame_request(const Image& frame, double time_limit) {
    const cv::Mat plane = frame.detection_plane();
    stelmatch::ControlPoints stars;
    try {
        stars = stelmatch::find_control_points(plane);
    } catch (const stelmatch::Error&) {
        // A frame the star detector refuses has no stars to solve with: the solve says so.
    }
    return solving::field_request(frame, {frame.width(), frame.height()}, stars, optics_settings(), time_limit);
}

JsonMembers outcome_json(const solving::SolveOutcome& outcome) {
    JsonMembers json{{QStringLiteral("solved"), outcome.solution.has_value()}};
    // The position and the objects exist only for a solved field; an unsolved one goes straight to
    // the time and the message.
    if (const auto& solution = outcome.solution) {
        const solving::SkyPosition centre = solution->centre();
        json.emplace_back(QStringLiteral("ra_deg"), centre.ra_deg);
        json.emplace_back(QStringLiteral("dec_deg"), centre.dec_deg);
        json.emplace_back(QStringLiteral("ra_text"), QString::fromStdString(solving::right_ascension_text(centre.ra_deg)));
        json.emplace_back(QStringLiteral("dec_text"), QString::fromStdString(solving::declination_text(centre.dec_deg)));
        json.emplace_back(QStringLiteral("scale_arcsec"), solution->scale_arcsec());
        json.emplace_back(QStringLiteral("rotation_deg"), solution->rotation_deg());
        json.emplace_back(QStringLiteral("width_deg"), solution->width_deg());
        json.emplace_back(QStringLiteral("height_deg"), solution->height_deg());
        json.emplace_back(QStringLiteral("mirrored"), solution->mirrored());
        QJsonArray objects;
        for (const solving::SkyObject& object : solving::objects_in_field(*solution))
            objects.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(object.name)},
                                       {QStringLiteral("ra_deg"), object.sky.ra_deg},
                                       {QStringLiteral("dec_deg"), object.sky.dec_deg},
                                       {QStringLiteral("x"), object.pixel.x},
                                       {QStringLiteral("y"), object.pixel.y},
                                       {QStringLiteral("radius_px"), object.radius_px}});
        json.emplace_back(QStringLiteral("objects"), objects);
    }
    // Rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
    json.emplace_back(QStringLiteral("time_s"), std::round(outcome.seconds * 1000) / 1000);
    // Not tied to failure: a solved field can carry a message too, such as one about a wrong hint.
    if (!outcome.message.empty()) json.emplace_back(QStringLiteral("message"), QString::fromStdString(outcome.message));
    return json;
}

}  // namespace nightloom::cli
