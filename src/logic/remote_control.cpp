/*
 * Takes commands that arrive on the server's thread, queues them to the thread this object lives
 * in, and carries them out there. A command's value is checked first, then the current
 * RemoteActions does the work: the set given by the window, or the controller's own when there is
 * none. A refusal travels as a text and success as a null text. The answer holds the verdict and
 * the session's state after the command.
 */
#include "remote_control.h"

#include "controller.h"

#include "core/config.h"
#include "core/errors.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "processing/enhancement/post_process.h"

#include <QJsonObject>

#include <cmath>

namespace nightloom {

namespace {
// The controller's own: what the window's controls do, without a window to show it.
class ControllerActions : public RemoteActions {
public:
    explicit ControllerActions(Controller& controller) : _controller(controller) {}

    // Each path gives a null text for success, so a refusal must never be a null QString. The
    // commands that set something read *command.value without a test: the caller must have made
    // sure that it is there.
    QString carry_out(const RemoteCommand& command) override {
        DynamicData& live = _controller.live_data();
        switch (command.kind) {
            case RemoteCommandKind::start:
                if (live.session.is_running()) return QStringLiteral("The session runs already");
                // A start that fails is a refusal like the others: its message goes back in the
                // answer, and no exception leaves this call.
                try {
                    _controller.start_session();
                } catch (const NightloomException& error) {
                    return error.message + QStringLiteral(": ") + error.details;
                }
                return {};
            case RemoteCommandKind::pause:
                if (!live.session.is_running()) return QStringLiteral("The session is not running");
                _controller.pause_session();
                return {};
            case RemoteCommandKind::stop:
                if (live.session.is_stopped()) return QStringLiteral("The session is stopped already");
                // Nobody is at the computer to be asked: the final picture is saved as the
                // setting says the stop dialog should.
                if (config::get_save_on_stop() && live.post_processor_result())
                    _controller.save_post_process_result(true);
                // Comes after the final save, which takes the picture as it stands before the
                // stop.
                _controller.stop_session();
                return {};
            case RemoteCommandKind::drop_last_frame:
                return _controller.drop_last_frame() ? QString() : QStringLiteral("No frame can be dropped");
            case RemoteCommandKind::save_picture:
                if (!live.post_processor_result()) return QStringLiteral("There is no picture to save yet");
                _controller.save_image(live.post_processor_result(), config::get_image_save_format(),
                                       _controller.output_folder(), STACKED_IMAGE_FILE_NAME_BASE, true);
                _controller.save_linear_stack();
                return {};
            case RemoteCommandKind::stretch_strength:
                // The range was already checked by _value_problem() when the command came through
                // RemoteControl::carry_out().
                _controller.adjustable_stages().autostretch->parameters().strength->set_value(*command.value);
                _controller.apply_processing();
                return {};
            case RemoteCommandKind::background_extraction:
                // Switches arrive as numbers: 0 is off, anything else on.
                _controller.adjustable_stages().background->parameters().active->set_value(*command.value != 0);
                _controller.apply_processing();
                return {};
            case RemoteCommandKind::annotations: config::set_show_annotations(*command.value != 0); return {};
            case RemoteCommandKind::night_mode: config::set_night_mode_active(*command.value != 0); return {};
        }
        return QStringLiteral("Unknown command");
    }

private:
    Controller& _controller;
};
}  // namespace

// _actions takes its pointer from _own_actions, so it must stay declared after it in the class.
RemoteControl::RemoteControl(Controller& controller)
    : _controller(controller),
      _own_actions(std::make_unique<ControllerActions>(controller)),
      _actions(_own_actions.get()) {}

RemoteControl::~RemoteControl() = default;

// The actions given are not owned: whoever sets them must call this with nullptr before they are
// destroyed.
void RemoteControl::set_actions(RemoteActions* actions) { _actions = actions ? actions : _own_actions.get(); }

// The command and the reply are copied into the queued call, since the caller's objects may be
// gone when it runs.
void RemoteControl::receive(const RemoteCommand& command, const Server::CommandReply& reply) {
    // Gone with this object, the command is dropped; the page then hears nothing back.
    QMetaObject::invokeMethod(
        this, [this, command, reply] { reply(carry_out(command)); }, Qt::QueuedConnection);
}

// Only the stretch strength has a range to keep, and both ends belong to it: with a range of 0 to
// 1, 1 passes and 1.5 is refused with the limits in the text. Infinite values and NaN are refused
// as well.
QString RemoteControl::_value_problem(const RemoteCommand& command) const {
    if (command.kind != RemoteCommandKind::stretch_strength) return {};
    const RangeParameter* range = _controller.adjustable_stages().autostretch->parameters().strength.get();
    const double value = *command.value;
    if (range && std::isfinite(value) && value >= range->minimum && value <= range->maximum) return {};
    return range ? QStringLiteral("The strength goes from %1 to %2").arg(range->minimum).arg(range->maximum)
                 : QStringLiteral("The strength cannot be set");
}

// The order matters: a bad value never reaches the actions, and the state is collected last, so
// that the answer shows what the command changed. A refused command gets the state too, with the
// reason beside it.
JsonMembers RemoteControl::carry_out(const RemoteCommand& command) {
    QString refusal = _value_problem(command);
    if (refusal.isNull()) refusal = _actions->carry_out(command);
    _controller.remote_state_changed();
    JsonMembers answer{{QStringLiteral("accepted"), refusal.isNull()}};
    if (!refusal.isNull()) answer.emplace_back(QStringLiteral("reason"), refusal);
    QJsonObject state;
    for (const auto& [key, value] : _controller.status_members()) state.insert(key, value);
    answer.emplace_back(QStringLiteral("state"), state);
    return answer;
}

}  // namespace nightloom
