// Plate solving in a session: when the field is solved, and what is told of it.

#include "controller.h"
#include "field_text.h"
#include "logic_logger.h"
#include "result_publisher.h"
#include "session_keeper.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/live_data.h"
#include "processing_chain.h"
#include "stack/stacker.h"
#include "solving/index_set.h"

#include <algorithm>
#include <array>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
// The reference first; then the stack, with more stars and less noise. Counted in this
// night's frames: a stack taken up is solved at its first new frame, then at its 5th and 20th.
constexpr std::array SOLVE_AT_STACK_SIZES{1, 5, 20};

std::vector<std::filesystem::path> index_folders() {
    std::vector<std::filesystem::path> folders = solving::default_index_folders();
    const QString own = config::get_index_folder_path();
    if (!own.trimmed().isEmpty()) folders.back() = own.toStdString();
    return folders;
}

QString number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// A record without pixels: what stack tells of its optics and pointing, else what fallback does.
Image solve_hints(const Image& stack, const Image& fallback) {
    Image hints;
    hints.pixel_size_um = stack.pixel_size_um ? stack.pixel_size_um : fallback.pixel_size_um;
    hints.focal_length_mm = stack.focal_length_mm ? stack.focal_length_mm : fallback.focal_length_mm;
    const bool pointed = stack.pointing_ra_deg && stack.pointing_dec_deg;
    hints.pointing_ra_deg = pointed ? stack.pointing_ra_deg : fallback.pointing_ra_deg;
    hints.pointing_dec_deg = pointed ? stack.pointing_dec_deg : fallback.pointing_dec_deg;
    return hints;
}
// The frames on the stack's reference, every filter's together: a filter's first frame makes a
// stack of one of its own, on the same reference.
int frames_on_reference(const Image& stack) {
    if (!stack.filter_stacks) return stack.stack_record ? stack.stack_record->frame_count : 1;
    int frames = 0;
    for (const FilterStack& filter : *stack.filter_stacks) frames += filter.record.frame_count;
    return frames;
}
}  // namespace

void Controller::_solve_field_when_due(const ImagePtr& stack) {
    const int size = frames_on_reference(*stack);
    // A stack of one is a new reference (the first, or one that replaced a bad one): the stacks
    // from now on lie in its pixels, so a field solved on an earlier reference is void.
    if (size == 1) {
        ++_field_reference;
        _taken_up_frames = 0;
        if (_field) _forget_field();
        _field_reference_frame = stack->ticket;
    }
    if (_field || _field_hopeless || !config::get_plate_solving()) return;
    // A stack taken up without its field holds many frames already: solved from this night's first.
    const int night_size = size - _taken_up_frames;
    if (night_size == 1) _reference_hints = solve_hints(*stack, Image());
    if (std::find(SOLVE_AT_STACK_SIZES.begin(), SOLVE_AT_STACK_SIZES.end(), night_size) == SOLVE_AT_STACK_SIZES.end())
        return;
    FieldSolveRequest request;
    request.reference = _field_reference;
    request.stack_size = size;
    request.hints = solve_hints(*stack, _reference_hints);
    request.size = {stack->width(), stack->height()};
    if (size == 1 && stack->reference_stars) request.stars = *stack->reference_stars;
    if (request.stars.empty()) request.plane = stack->detection_plane();
    request.optics = {config::get_pixel_size_um(), config::get_focal_length_mm(), config::get_pixel_scale_arcsec()};
    request.time_limit = config::get_solve_time_limit();
    request.index_folders = index_folders();
    _field_solver->request(std::move(request));
}

void Controller::_forget_field() {
    _field_solver->cancel();
    _field.reset();
    _field_hopeless = false;
    _publisher->set_field(std::nullopt);
    _keeper->set_field(std::nullopt);
}

void Controller::on_field_solved(const FieldSolveResult& result) {
    NL_TRACE(this, result.stack_size);
    if (_field || _live_data.session.is_stopped() || result.reference != _field_reference) return;
    if (!result.wcs) {
        _field_hopeless = result.hopeless;
        // Not a warning: stacking goes on as well as ever, and a later stack may solve.
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Field not solved on a stack of {} frames: {}"),
                                  {QString::number(result.stack_size), result.message});
        return;
    }
    _field = result.wcs;
    _publisher->set_field(_field);
    _keeper->set_field(_field);
    const FieldSummary field = summary_of(*_field);
    // The solved centre and size tell the next target better than the mount's word and an assumed field.
    if (_field_reference_frame)
        _chain->stacker->note_solved_field(
            *_field_reference_frame,
            {field.ra_deg, field.dec_deg, std::max(field.width_deg, field.height_deg), false});
    MESSAGE_HUB.dispatch_info(
        LOGGER_NAME,
        QT_TRANSLATE_NOOP("",
                          "Field solved in {} s: RA {} Dec {}, {} arcsec per pixel, {} by {} degrees, up {} "
                          "degrees east of north"),
        {number(result.seconds, 1), field.ra_text, field.dec_text, number(field.scale_arcsec, 3),
         number(field.width_deg, 2), number(field.height_deg, 2), number(field.rotation_deg, 1)});
    if (field.mirrored)
        MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                                  QT_TRANSLATE_NOOP("", "The picture is mirrored: east and west are swapped"));
    if (!result.message.isEmpty()) logic_logger().warning(QStringLiteral("Plate solve: ") + result.message);
    write_stack_info_json();
    _notify_model_observers();
}

}  // namespace nightloom
