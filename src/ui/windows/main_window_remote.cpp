// A paired phone's commands, done through the window's own controls, so that the window shows
// each change at once and a control the window would not let the user touch refuses it too.

#include "main_window.h"
#include "ui_stack_window.h"

#include "model/live_data.h"
#include "processing/enhancement/post_process.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace nightloom {

QString MainWindow::carry_out(const RemoteCommand& command) {
    const auto click = [](QPushButton* button, const char* refusal) {
        if (!button->isEnabled()) return QString::fromLatin1(refusal);
        button->click();
        return QString();
    };
    switch (command.kind) {
        case RemoteCommandKind::start: {
            const QString refusal = click(_ui->btn_session_start, "The session runs already");
            if (refusal.isNull() && !_live_data.session.is_running())
                return QStringLiteral("The session could not start: the computer's session log tells why");
            return refusal;
        }
        case RemoteCommandKind::pause: return click(_ui->btn_session_pause, "The session is not running");
        case RemoteCommandKind::stop:
            if (_live_data.session.is_stopped()) return QStringLiteral("The session is stopped already");
            // Nobody is at the computer to answer the stop dialog: its saving choice is the setting's.
            _stop_session(false);
            update_display();
            return {};
        case RemoteCommandKind::drop_last_frame:
            if (!_controller.can_drop_last_frame()) return QStringLiteral("No frame can be dropped");
            _drop_last_frame();
            return {};
        case RemoteCommandKind::save_picture:
            if (!_live_data.post_processor_result()) return QStringLiteral("There is no picture to save yet");
            _ui->pbSave->click();
            return {};
        case RemoteCommandKind::stretch_strength:
            if (!_ui->sld_stretch_strength->isEnabled()) return QStringLiteral("The autostretch is off");
            // As the slider moved and Apply pressed: the value takes the slider's steps.
            _controller.adjustable_stages().autostretch->parameters().strength->set_value(*command.value);
            update_controls_from_params(_autostretch_group.bindings);
            _apply_group(_autostretch_group);
            return {};
        case RemoteCommandKind::background_extraction:
            _ui->chk_background_active->setChecked(*command.value != 0);
            _activate_group(_background_group, *command.value != 0);
            return {};
        case RemoteCommandKind::annotations: _ui->action_show_annotations->setChecked(*command.value != 0); return {};
        case RemoteCommandKind::night_mode: _ui->action_night_mode->setChecked(*command.value != 0); return {};
    }
    return QStringLiteral("Unknown command");
}

}  // namespace nightloom
