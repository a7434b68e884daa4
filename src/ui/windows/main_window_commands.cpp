// The main window's commands: processing panel, stacking controls, saving, image server and
// QR code, view commands, issue handling and the menus.

#include "main_window.h"
#include "ui_stack_window.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/messaging.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/desktop_launcher.h"
#include "ui/dialogs/make_master_dialog.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/qr_display.h"
#include "ui/looks/night_mode.h"
#include "ui/user_guide.h"
#include "ui/widgets/session_log_model.h"
#include "ui/widgets/slider.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>

#include <array>

namespace nightloom {

namespace {
// Slots that turn the window's clicks and toggles into calls on the controller, the settings and
// the window's own widgets. Most hand the new value over first and then have the display redrawn,
// so what is shown comes from the state just set. The processing groups read their controls into
// parameters before processing runs. Starting the image server blocks this thread, while stopping
// it goes on in the background. Check marks and the things they show keep each other in step
// through paired slots, which relies on Qt staying silent when a value does not change.
constexpr const char* LOGGER_NAME = "nightloom.ui";
}  // namespace

// Processing panel.

std::array<MainWindow::ControlGroup*, 4> MainWindow::_control_groups() {
    // Pointers into the window itself, so changes made through them reach the real groups; they
    // are valid as long as the window lives.
    return {&_background_group, &_autostretch_group, &_levels_group, &_rgb_group};
}

// Processing runs on switching off as well as on, because the picture has to change either way.
// The parameters are read back from the controls, so a caller sets the group's check box first, as
// the phone's background command does.
void MainWindow::_activate_group(const ControlGroup& group, bool active) {
    for (QPushButton* button : {group.reset, group.reload, group.apply}) button->setEnabled(active);
    // A binding may have no adjuster, hence the null check.
    for (const ParameterBinding& binding : group.bindings)
        if (QWidget* adjuster = binding.adjuster()) adjuster->setEnabled(active);
    _apply_group(group);
}

// The controls must be read first: processing started before that would still work with the
// previous values.
void MainWindow::_apply_group(const ControlGroup& group) {
    update_params_from_controls(group.bindings);
    _controller.apply_processing();
}

// Stacking and saving.

void MainWindow::on_sld_align_threshold_valueChanged(int value) {
    // The slider's value is the least number of matches itself, unscaled. It is stored before the
    // controller is told to apply the settings.
    config::set_minimum_match_count(value);
    _controller.apply_settings();
}

void MainWindow::on_cb_stacking_mode_currentIndexChanged(int index) {
    // The mode travels as the entry's item data, so entries can be reordered or translated without
    // changing what an index selects.
    _controller.set_stacking_mode(_ui->cb_stacking_mode->itemData(index).value<StackingMode>());
}

void MainWindow::on_chk_align_toggled(bool checked) { _controller.set_align_before_stack(checked); }

void MainWindow::on_pbSave_clicked() {
    // Null until there is a processed picture, and then the button does nothing. The phone's save
    // command tests the same result beforehand, to be able to answer with a reason.
    if (const ImagePtr result = _live_data.post_processor_result()) {
        _controller.save_image(result, config::get_image_save_format(), _controller.output_folder(),
                               STACKED_IMAGE_FILE_NAME_BASE, true);
        // The linear stack beside it, for processing in other tools.
        _controller.save_linear_stack();
    }
}

void MainWindow::on_chk_save_every_image_toggled(bool checked) { _controller.set_save_every_image(checked); }

// Image server and QR code.

void MainWindow::on_btn_web_start_clicked() {
    // Disabled before events are processed below, or a second click waiting in the queue could
    // start the server again from inside this call.
    _ui->btn_web_start->setEnabled(false);
    _refresh_menu_twins();
    _ui->lbl_web_server_status_main->setText(I18n::STARTING());
    // Starting runs on this thread, so without this the "starting" text would not be painted until
    // it was over.
    QCoreApplication::processEvents();
    try {
        switch (_controller.start_www()) {
            case Controller::WebServerStart::reachable: _qrDisplay->update_code(); break;
            case Controller::WebServerStart::loopback_only:
                warning_box(QCoreApplication::translate("MainWindow", "Web server access is limited"),
                            QCoreApplication::translate(
                                "MainWindow",
                                "Web server IP address is 127.0.0.1.\n\nServer won't be reachable by other machines. "
                                "Please check your network connection"));
                break;
            case Controller::WebServerStart::port_in_use: {
                // With port 8000 the box says "Port 8000 is already in use." followed by the
                // advice, and the log gets "Could not start web server. Port 8000 is already in
                // use." on one line.
                const QString message =
                    fill_placeholders(QCoreApplication::translate("MainWindow", "Port {} is already in use."),
                                      {QString::number(config::get_www_server_port_number())});
                const QString title = QCoreApplication::translate("MainWindow", "Could not start web server");
                MESSAGE_HUB.dispatch_error(LOGGER_NAME, "{}", {title + QStringLiteral(". ") + message});
                error_box(title,
                          message + QStringLiteral("\n\n") +
                              QCoreApplication::translate(
                                  "MainWindow", "Change server port number in preferences and start server again"));
                break;
            }
        }
    } catch (const NightloomException& error) {
        // The viewer files could not be copied or the port could not be bound.
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, "{}", {error.message + QStringLiteral(". ") + error.details});
        error_box(error.message, error.details);
    }
    // Reached after success, a refusal and a caught exception alike, as each of them leaves the
    // button disabled and the status text at "starting".
    update_display();
}

void MainWindow::on_btn_web_stop_clicked() {
    _ui->btn_web_stop->setEnabled(false);
    _refresh_menu_twins();
    _qrDisplay->hide();
    // Browsers get two seconds to close their side: the window goes on meanwhile, and the
    // controller tells it when the server has stopped.
    _controller.stop_www_in_background();
    // The call above returns before the server has stopped, so this shows the state in between.
    update_display();
}

void MainWindow::_tell_web_server_still_stopping() {
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, "{}",
                              {QCoreApplication::translate("MainWindow",
                                                           "The image server is still stopping: it can be started "
                                                           "again once it has stopped")});
}

void MainWindow::on_action_qrcode_toggled(bool checked) { _qrDisplay->setVisible(checked); }

// The other half of the toggle above: a QR window closed by itself unchecks the action. The two do
// not chase each other, since setChecked with an unchanged value emits no signal.
void MainWindow::on_qr_display_visibility_changed(bool visible) { _ui->action_qrcode->setChecked(visible); }

// View.

void MainWindow::on_action_full_screen_toggled(bool checked) { checked ? showFullScreen() : showNormal(); }

void MainWindow::on_action_night_mode_toggled(bool checked) {
    // Must come first: the icon, the picture and the overlay drawn afterwards depend on the mode
    // now active.
    night_mode::set_active(checked);
    // What the window draws itself follows the style sheet.
    _warning_sign_on = _warning_icon();
    _refresh_issue_indicators();
    _show_picture();
    _show_picture_caption(_picture_is_frame);
    _ui->histogram_view->update();
    _qrDisplay->update_code();
    // The viewer pages follow the window into the night and out of it.
    config::set_night_mode_active(checked);
    // After the setting is written, so that the pages are not told of a change before it is
    // stored.
    if (_live_data.web_server_is_running()) _controller.remote_state_changed();
}

void MainWindow::on_action_night_red_image_toggled(bool) { _show_picture(); }

void MainWindow::on_action_show_last_frame_toggled(bool checked) {
    // Set before the image is updated, which would otherwise still follow the earlier choice.
    _controller.set_show_last_frame(checked);
    _update_image();
}

void MainWindow::on_action_image_only_triggered() {
    // Each panel's action is paired with the flag that remembers whether to bring the panel back.
    const std::array<std::pair<QAction*, bool*>, 4> panels{{
        {_ui->action_show_processing_panel, &_restore_processing_dock},
        {_ui->action_show_session_controls, &_restore_session_dock},
        {_ui->action_show_session_log, &_restore_log_dock},
        {_ui->action_show_frames_panel, &_restore_frames_dock},
    }};
    // All four flags are taken before the first action is triggered, since triggering hides
    // panels. With only session and log shown, the flags are true for these two, and leaving the
    // mode triggers just their actions.
    if (_ui->action_image_only->isChecked()) {
        // Shown, if maybe behind another tab.
        _restore_session_dock = !_ui->session_dock->isHidden();
        _restore_log_dock = !_ui->log_dock->isHidden();
        _restore_processing_dock = !_ui->processing_dock->isHidden();
        _restore_frames_dock = !_ui->frames_dock->isHidden();
        for (const auto& [action, restore] : panels)
            if (action->isChecked()) action->trigger();
    } else {
        for (const auto& [action, restore] : panels)
            if (*restore) action->trigger();
    }
}

// setChecked emits toggled but not triggered, so the slot above does not run: opening one panel by
// hand ends the mode without bringing the others back.
void MainWindow::_cancel_image_only_mode() { _ui->action_image_only->setChecked(false); }

void MainWindow::on_processing_dock_visibilityChanged(bool visible) {
    if (visible) _cancel_image_only_mode();
}

void MainWindow::on_session_dock_visibilityChanged(bool visible) {
    if (visible) _cancel_image_only_mode();
}

void MainWindow::on_frames_dock_visibilityChanged(bool visible) {
    if (visible) _cancel_image_only_mode();
}

void MainWindow::on_log_dock_visibilityChanged(bool visible) {
    // Needed on hiding as well as on showing, hence ahead of the early return.
    _update_issues_button_visibility();
    if (!visible) return;
    _cancel_image_only_mode();
    _follow_log();
}

void MainWindow::on_action_zoom_in_triggered() { _ui->image_view->zoom_in(); }
void MainWindow::on_action_zoom_out_triggered() { _ui->image_view->zoom_out(); }
void MainWindow::on_action_zoom_reset_triggered() { _ui->image_view->reset_zoom(); }
void MainWindow::on_action_adjust_image_triggered() { _ui->image_view->adjustZoom(); }

// Issues and the session log.

void MainWindow::on_btn_issues_clicked() {
    if (!_ui->log_dock->isVisible()) _ui->log_dock->show();
}

// Goes through the action, so button and menu share one path, and a disabled action makes the
// click do nothing.
void MainWindow::on_btn_issues_ack_clicked() { _ui->action_ack_issues->trigger(); }

void MainWindow::on_action_ack_issues_triggered() {
    _live_data.set_has_new_warnings(false);
    update_display();
}

void MainWindow::on_btn_issues_only_clicked(bool checked) {
    _log_model->set_issues_only(checked);
    // The filter changes which rows there are, so the view is moved again, but only if the user
    // has following switched on.
    if (_ui->btn_follow_logs->isChecked()) _follow_log();
}

void MainWindow::on_btn_follow_logs_clicked(bool checked) {
    // Switching off leaves the log where it stands.
    if (checked) _follow_log();
}

void MainWindow::on_log_clicked(const QModelIndex& index) {
    // Copies the display text of the clicked entry, replacing what the clipboard held.
    QGuiApplication::clipboard()->setText(index.data().toString());
}

// Menus.

void MainWindow::on_action_help_triggered() { user_guide::open(QString()); }

void MainWindow::on_action_about_nightloom_triggered() {
    // Modal: exec() returns once the dialog is closed, so it can live on the stack.
    AboutDialog dialog(this);
    dialog.resize(dialog.minimumSize());
    dialog.exec();
}

void MainWindow::on_action_prefs_triggered() { _open_preferences(); }

// Closes the window instead of quitting the application outright, so the close event can still be
// handled or refused.
void MainWindow::on_action_quit_triggered() { close(); }

void MainWindow::on_action_create_launcher_triggered() { desktop_launcher::create_launcher(this); }

void MainWindow::on_action_make_master_triggered() {
    // Shown without blocking, so it must outlive this call: it is on the heap and deletes itself
    // on closing, or goes with its parent window if that is destroyed first.
    auto* dialog = new MakeMasterDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

}  // namespace nightloom
