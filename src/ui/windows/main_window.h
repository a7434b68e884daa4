#pragma once
// The application's main window: the live stack in a zoomable view, the main controls, the
// session log and the processing panel. It follows the controller's live data figure by
// figure and receives the message hub's lines. Handlers are connected to the form's widgets in the constructor,
// through member pointers, so that a widget renamed in the form no longer compiles; the window
// commands live in main_window_commands.cpp. The window's own texts are translated in the
// context "MainWindow", as the form's are in "stack_window".

#include "core/messaging.h"
#include "logic/controller.h"
#include "logic/remote_control.h"
#include "logic/session_errors.h"
#include "ui/params_utils.h"

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGraphicsItemGroup;
class QGraphicsPixmapItem;
class QLabel;
class QModelIndex;
class QPushButton;

namespace Ui {
class stack_window;
}

class QShortcut;

namespace nightloom {

class ElidedLabel;
class QRDisplay;
class SessionLogModel;

class MainWindow : public QMainWindow, public RemoteActions {
    Q_OBJECT
public:
    explicit MainWindow(Controller& controller, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Every text and state and the histogram, never the picture: after a command, whose
    // outcome may lie beyond the live data (a server stopping).
    void update_display();
    // One line of the session log, as formed by the message hub.
    void on_message(const QString& text, MessageHub::Level level);
    // A paired phone's command, done by the window's own controls (main_window_remote.cpp).
    QString carry_out(const RemoteCommand& command) override;
    // The background picture in a fresh scene at 1:1.
    void reset_image_view();
    // Stops as the close button does, without asking: the session stops with its final save
    // when save_on_stop is on, and the window goes once the pending saves are written.
    void close_without_confirmation();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Status tips go to a place of their own (main_window_panels.cpp).
    bool event(QEvent* event) override;
    // The picture is fitted again once a panel shown or hidden has given or taken its room.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Session.
    void on_btn_session_start_clicked();
    void on_btn_session_pause_clicked();
    void on_btn_session_stop_clicked();
    // Stacking and saving.
    void on_sld_align_threshold_valueChanged(int value);
    void on_cb_stacking_mode_currentIndexChanged(int index);
    void on_chk_align_toggled(bool checked);
    void on_pbSave_clicked();
    void on_chk_save_every_image_toggled(bool checked);
    // Image server and QR code.
    void on_btn_web_start_clicked();
    void on_btn_web_stop_clicked();
    void on_action_qrcode_toggled(bool checked);
    // View.
    void on_action_full_screen_toggled(bool checked);
    void on_action_night_mode_toggled(bool checked);
    void on_action_night_red_image_toggled(bool checked);
    void on_action_image_only_triggered();
    void on_processing_dock_visibilityChanged(bool visible);
    void on_session_dock_visibilityChanged(bool visible);
    void on_log_dock_visibilityChanged(bool visible);
    void on_frames_dock_visibilityChanged(bool visible);
    void on_action_show_last_frame_toggled(bool checked);
    void on_action_show_annotations_toggled(bool checked);
    void on_action_field_triggered();
    void on_action_zoom_in_triggered();
    void on_action_zoom_out_triggered();
    void on_action_zoom_reset_triggered();
    void on_action_adjust_image_triggered();
    // Issues and the session log.
    void on_btn_issues_clicked();
    void on_btn_issues_ack_clicked();
    void on_action_ack_issues_triggered();
    void on_btn_issues_only_clicked(bool checked);
    void on_btn_follow_logs_clicked(bool checked);
    void on_log_clicked(const QModelIndex& index);
    // Menus.
    void on_action_help_triggered();
    void on_action_about_nightloom_triggered();
    void on_action_prefs_triggered();
    void on_action_quit_triggered();
    void on_action_create_launcher_triggered();
    void on_action_make_master_triggered();

    // One enhancement stage's controls, each bound to its parameter (shared with the
    // post-process worker, which reads them for every result).
    struct ControlGroup {
        QCheckBox* active = nullptr;
        QPushButton* reset = nullptr;
        QPushButton* reload = nullptr;
        QPushButton* apply = nullptr;
        ParameterBindings bindings;  // the active switch's among them
    };

    static constexpr int LOG_DOCK_INITIAL_HEIGHT = 150;

    void _connect_handlers();
    void _setup_processing_panel();
    // The Frames panel's lines of each filter's stack, from the picture shown.
    void _refresh_filter_stacks();
    void _setup_statusbar();
    // Where the panels go for the screen the window opens on, and what follows their showing
    // and hiding (main_window_panels.cpp).
    void _arrange_panels(const QRect& window_geometry);
    // Once the window has its size on this screen: set before, the sizes would be lost when the
    // window shrinks to fit a small screen.
    void _size_panels();
    void _setup_status_tips();
    // The issue sign; at night in the night palette's reds, like everything else.
    static QIcon _warning_icon();
    void _show_first_run_welcome();
    void _show_window_as_configured();
    void _follow_live_data();
    // The session's and the server's states: texts and the controls they enable.
    void _refresh_states();
    void _refresh_menu_twins();
    void _tell_web_server_still_stopping();
    void _refresh_stack_figures();
    void _refresh_frames();
    // A new result: its picture and histograms.
    void _show_result();
    void _enable_colour_controls();
    void _refresh_workers();
    void _refresh_issue_indicators();
    // With a stack to continue, the session adds to it (Session > Continue a saved stack...).
    void _start_session(bool is_retry = false, const QString& stack_to_continue = {});
    void _continue_saved_stack();
    void _stop_session(bool ask_confirmation = true);
    // folder: open on that folder's field, for the user to mend it.
    bool _open_preferences(std::optional<SessionFolder> folder = std::nullopt);
    void _save_config();
    void _update_image();
    // The picture in the view's item, red at night where it must be.
    void _show_picture();
    // Says over the picture when it is the newest frame, not the stack.
    void _show_picture_caption(bool showing_frame);
    void _drop_last_frame();
    void _update_issues_button_visibility();
    void _cancel_image_only_mode();
    // Scrolls the log to its newest line once the lines arriving together are in.
    void _follow_log();
    void on_qr_display_visibility_changed(bool visible);

    // Processing panel, per group.
    std::array<ControlGroup*, 4> _control_groups();
    void _activate_group(const ControlGroup& group, bool active);
    void _apply_group(const ControlGroup& group);

    Controller& _controller;
    DynamicData& _live_data;  // the controller's
    std::unique_ptr<Ui::stack_window> _ui;
    QRDisplay* _qrDisplay = nullptr;
    // W while the server stops, when both its buttons are disabled and their key does nothing.
    QShortcut* _web_key_while_stopping = nullptr;
    SessionLogModel* _log_model = nullptr;
    QTimer _log_follow_timer;
    QIcon _warning_sign_on;
    QIcon _warning_sign_off;
    QGraphicsPixmapItem* _image_item = nullptr;
    // The catalogued objects over the stack, once the field is solved (main_window_field.cpp).
    QGraphicsItemGroup* _sky_overlay = nullptr;
    QString _sky_overlay_drawn;  // what it was drawn for: field, picture size and look
    ElidedLabel* _lbl_statusbar_field = nullptr;
    void _show_sky_overlay();
    void _refresh_field();
    // What the view shows, as it came: the background artwork or the latest screen image.
    QImage _picture;
    bool _picture_is_stack = false;
    // The newest frame rather than the stack.
    bool _picture_is_frame = false;
    // Until the first picture of a session is shown.
    bool _fit_next_picture = true;
    bool _restore_session_dock = false;
    bool _restore_log_dock = false;
    bool _restore_processing_dock = false;
    bool _restore_frames_dock = false;
    bool _ask_stop_confirmation = true;
    bool _refit_on_resize = false;
    ElidedLabel* _lbl_status_tip = nullptr;
    ControlGroup _background_group;
    ControlGroup _autostretch_group;
    ControlGroup _levels_group;
    ControlGroup _rgb_group;
    ElidedLabel* _lbl_statusbar_session_status = nullptr;
    ElidedLabel* _lbl_statusbar_current_profile = nullptr;
    ElidedLabel* _lbl_statusbar_scanner_status = nullptr;
    ElidedLabel* _lbl_statusbar_stack_size = nullptr;
    ElidedLabel* _lbl_statusbar_stack_exposure = nullptr;
    ElidedLabel* _lbl_statusbar_web_server_status = nullptr;
    ElidedLabel* _lbl_statusbar_frame_total_proc = nullptr;
};

}  // namespace nightloom
