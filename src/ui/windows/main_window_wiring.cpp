// The main window's handlers connected to the form's widgets. Member pointers rather than
// names: a widget renamed or removed in the form stops the build here instead of leaving its
// handler silently unhooked.

#include "main_window.h"
#include "ui_stack_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include <type_traits>
#include <utility>
#include <vector>

namespace nightloom {

// Needs _ui set and its widgets built, since the reference is taken from it in the first line. The
// three small lambdas below cover the common signal shapes; a signal or receiver that fits none of
// them is connected by hand.
void MainWindow::_connect_handlers() {
    Ui::stack_window& ui = *_ui;
    // The handler type has no parameter, so Qt drops the checked flag that clicked carries. A
    // handler that wants the flag does not convert to this pointer type and has to be connected
    // directly.
    const auto on_click = [this](QAbstractButton* button, void (MainWindow::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, handler);
    };
    // triggered comes from the menu, the shortcut or a call of trigger(), but not from
    // setChecked(): an action whose handler must follow its state goes through on_toggle instead.
    const auto on_trigger = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    // Generic because QAbstractButton and QAction each declare a toggled of their own, with no
    // common base that has it. The signal is looked up on the sender's type: a QCheckBox* gives
    // &QCheckBox::toggled, a QAction* gives &QAction::toggled.
    const auto on_toggle = [this](auto* sender, void (MainWindow::*handler)(bool)) {
        connect(sender, &std::remove_pointer_t<decltype(sender)>::toggled, this, handler);
    };

    // Session.
    on_click(ui.btn_session_start, &MainWindow::on_btn_session_start_clicked);
    on_click(ui.btn_session_pause, &MainWindow::on_btn_session_pause_clicked);
    on_click(ui.btn_session_stop, &MainWindow::on_btn_session_stop_clicked);
    // Stacking and saving.
    connect(ui.sld_align_threshold, &QSlider::valueChanged, this, &MainWindow::on_sld_align_threshold_valueChanged);
    // A second receiver of the same signal, called after the handler above because it is connected
    // later. setNum exists for int and double, so the overload has to be named. A value the slider
    // held before this line does not reach the label through it.
    connect(ui.sld_align_threshold, &QSlider::valueChanged, ui.lbl_align_threshold, qOverload<int>(&QLabel::setNum));
    // Also emitted when code changes the index, not just when the user picks an entry.
    connect(ui.cb_stacking_mode, &QComboBox::currentIndexChanged, this,
            &MainWindow::on_cb_stacking_mode_currentIndexChanged);
    // toggled also fires when code calls setChecked() with a different state, where clicked would
    // stay silent.
    on_toggle(ui.chk_align, &MainWindow::on_chk_align_toggled);
    on_click(ui.pbSave, &MainWindow::on_pbSave_clicked);
    on_toggle(ui.chk_save_every_image, &MainWindow::on_chk_save_every_image_toggled);
    // Image server and QR code.
    on_click(ui.btn_web_start, &MainWindow::on_btn_web_start_clicked);
    on_click(ui.btn_web_stop, &MainWindow::on_btn_web_stop_clicked);
    on_toggle(ui.action_qrcode, &MainWindow::on_action_qrcode_toggled);
    // View.
    on_toggle(ui.action_full_screen, &MainWindow::on_action_full_screen_toggled);
    on_toggle(ui.action_night_mode, &MainWindow::on_action_night_mode_toggled);
    on_toggle(ui.action_night_red_image, &MainWindow::on_action_night_red_image_toggled);
    on_trigger(ui.action_image_only, &MainWindow::on_action_image_only_triggered);
    // Besides closing and opening, this fires when a tabbed dock's tab is selected or left, so
    // false does not prove that the dock was closed.
    connect(ui.processing_dock, &QDockWidget::visibilityChanged, this,
            &MainWindow::on_processing_dock_visibilityChanged);
    connect(ui.session_dock, &QDockWidget::visibilityChanged, this, &MainWindow::on_session_dock_visibilityChanged);
    connect(ui.log_dock, &QDockWidget::visibilityChanged, this, &MainWindow::on_log_dock_visibilityChanged);
    connect(ui.frames_dock, &QDockWidget::visibilityChanged, this, &MainWindow::on_frames_dock_visibilityChanged);
    on_toggle(ui.action_show_last_frame, &MainWindow::on_action_show_last_frame_toggled);
    on_trigger(ui.action_zoom_in, &MainWindow::on_action_zoom_in_triggered);
    on_trigger(ui.action_zoom_out, &MainWindow::on_action_zoom_out_triggered);
    on_trigger(ui.action_zoom_reset, &MainWindow::on_action_zoom_reset_triggered);
    on_trigger(ui.action_adjust_image, &MainWindow::on_action_adjust_image_triggered);
    on_toggle(ui.action_show_annotations, &MainWindow::on_action_show_annotations_toggled);
    on_trigger(ui.action_field, &MainWindow::on_action_field_triggered);
    // Issues and the session log.
    on_click(ui.btn_issues, &MainWindow::on_btn_issues_clicked);
    on_click(ui.btn_issues_ack, &MainWindow::on_btn_issues_ack_clicked);
    on_trigger(ui.action_ack_issues, &MainWindow::on_action_ack_issues_triggered);
    // Connected without on_click, so that the handler's own parameter list decides whether the
    // checked flag arrives.
    connect(ui.btn_issues_only, &QAbstractButton::clicked, this, &MainWindow::on_btn_issues_only_clicked);
    connect(ui.btn_follow_logs, &QAbstractButton::clicked, this, &MainWindow::on_btn_follow_logs_clicked);
    connect(ui.log, &QListView::clicked, this, &MainWindow::on_log_clicked);
    // The menus' twins of the session, saving and server buttons: a hidden button's key does
    // nothing (the image-only view, the controls panel closed), a menu's works in every view.
    // Each does what the enabled one of its buttons would.
    using Buttons = std::vector<std::pair<QAbstractButton*, void (MainWindow::*)()>>;
    // The list is captured by value, as the argument is gone by the time the action fires. Its
    // order is a priority: the first enabled button wins, and the return keeps a handler that
    // enables the next button from setting off a second one. With none enabled, nothing happens.
    const auto twin = [this](QAction* action, const Buttons& buttons) {
        connect(action, &QAction::triggered, this, [this, buttons] {
            for (const auto& [button, handler] : buttons)
                if (button->isEnabled()) return (this->*handler)();
        });
    };
    // Pause is asked first, so start runs only while pause is disabled.
    twin(ui.action_session_start_pause, {{ui.btn_session_pause, &MainWindow::on_btn_session_pause_clicked},
                                         {ui.btn_session_start, &MainWindow::on_btn_session_start_clicked}});
    twin(ui.action_session_stop, {{ui.btn_session_stop, &MainWindow::on_btn_session_stop_clicked}});
    connect(ui.action_session_continue, &QAction::triggered, this, &MainWindow::_continue_saved_stack);
    twin(ui.action_save_image, {{ui.pbSave, &MainWindow::on_pbSave_clicked}});
    twin(ui.action_web_server, {{ui.btn_web_stop, &MainWindow::on_btn_web_stop_clicked},
                                {ui.btn_web_start, &MainWindow::on_btn_web_start_clicked}});
    // While the server stops neither button can act: the command says why instead of nothing.
    _web_key_while_stopping = new QShortcut(QKeySequence(Qt::Key_W), this);
    // Nothing in this function enables it again. Were another shortcut for the same key enabled
    // beside it, Qt would call the key ambiguous and activated would not be emitted.
    _web_key_while_stopping->setEnabled(false);
    connect(_web_key_while_stopping, &QShortcut::activated, this, &MainWindow::_tell_web_server_still_stopping);
    // Connected after the twin, so the state is read once any handler the twin chose has returned.
    connect(ui.action_web_server, &QAction::triggered, this, [this] {
        if (_controller.is_www_stopping()) _tell_web_server_still_stopping();
    });
    // Also when the menu bar is hidden.
    addActions({ui.action_session_start_pause, ui.action_session_stop, ui.action_save_image, ui.action_web_server});
    // Menus.
    on_trigger(ui.action_help, &MainWindow::on_action_help_triggered);
    on_trigger(ui.action_about_nightloom, &MainWindow::on_action_about_nightloom_triggered);
    on_trigger(ui.action_prefs, &MainWindow::on_action_prefs_triggered);
    on_trigger(ui.action_quit, &MainWindow::on_action_quit_triggered);
    on_trigger(ui.action_create_launcher, &MainWindow::on_action_create_launcher_triggered);
    on_trigger(ui.action_make_master, &MainWindow::on_action_make_master_triggered);
}

}  // namespace nightloom
