// A new target in a session: the finished target's stack, its frames and its final images go
// into its folder, and the next target's images into a folder of its own.

#include "controller.h"
#include "frame_router.h"
#include "logic_logger.h"
#include "result_publisher.h"
#include "session_keeper.h"

#include "core/config.h"
#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
}

void Controller::_on_target_changed(const SavedStack& finished, const ImagePtr& finished_stack,
                                    const QString& next_target) {
    NL_TRACE(this, next_target);
    const QString folder = _keeper->set_aside(finished, next_target);
    _publisher->set_target_folder(_keeper->target_folder());
    // Its final images as a stop would write them, when a stop writes them.
    if (folder.isEmpty() || !finished_stack || !config::get_save_on_stop()) return;
    ImagePtr stack = finished_stack->clone(true);
    // Enhanced for its file alone: no frame's timing ends with it.
    stack->ticket.reset();
    // The field still solved is the finished target's: the next one's reference comes after.
    stack->sky_wcs = _field;
    _publisher->save_set_aside_stack(stack, folder);
    // Its picture is enhanced as the stop's would be, in turn with the stacks to be shown.
    ImagePtr picture = stack->clone(true);
    picture->destination = ResultPublisher::set_aside_picture_destination(folder);
    _router->enhance_for_file(picture);
}

QString Controller::output_folder() const { return _publisher->output_folder(); }

}  // namespace nightloom
