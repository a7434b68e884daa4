#pragma once
// The application's main window: the live stack in a zoomable view, the main controls, the
// session log and the processing panel. It observes the controller's live data and receives
// the message hub's lines. Handlers are connected to the form's widgets by name; the window
// commands live in main_window_commands.cpp. The window's own texts are translated in the
// context "MainWindow", as the form's are in "stack_window".

#include "logic/controller.h"
#include "ui/params_utils.h"

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGraphicsPixmapItem;
class QLabel;
class QModelIndex;
class QPushButton;

namespace Ui {
class stack_window;
}

namespace nightloom {

class ElidedLabel;
class QRDisplay;
class SessionLogModel;
class Slider;

class MainWindow : public QMainWindow, public ModelObserver {
    Q_OBJECT
public:
    explicit MainWindow(Controller& controller, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Image only: the picture and the histogram; otherwise every text and state and the histogram,
    // never the picture.
    void update_display(bool image_only = false) override;
    // One line of the session log, as formed by the message hub.
    void on_message(const QString& text);
    // The background picture in a fresh scene at 1:1.
    void reset_image_view();
    // Stops as the close button does, without asking: the session stops with its final save
    // when save_on_stop is on, and the window goes once the pending saves are written.
    void close_without_confirmation();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    // Session.
    void on_btn_session_start_clicked();
    void on_btn_session_pause_clicked();
    void on_btn_session_stop_clicked();
    // Processing panel.
    void on_chk_background_active_clicked(bool checked);
    void on_btn_background_apply_clicked();
    void on_btn_background_reset_clicked();
    void on_btn_background_reload_clicked();
    void on_chk_stretch_active_clicked(bool checked);
    void on_chk_levels_active_clicked(bool checked);
    void on_chk_rgb_active_clicked(bool checked);
    void on_chk_rgb_neutral_sky_clicked();
    void on_btn_stretch_apply_clicked();
    void on_btn_levels_apply_clicked();
    void on_btn_rgb_apply_clicked();
    void on_btn_stretch_reset_clicked();
    void on_btn_levels_reset_clicked();
    void on_btn_rgb_reset_clicked();
    void on_btn_stretch_reload_clicked();
    void on_btn_levels_reload_clicked();
    void on_btn_rgb_reload_clicked();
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

private:
    // One enhancement stage's controls, paired by position with its parameters (shared with
    // the post-process worker, which reads them for every result).
    struct ControlGroup {
        ParameterList* parameters = nullptr;
        ControlList controls;
        std::vector<Slider*> sliders;
        std::vector<QComboBox*> lists;     // after the sliders, for the list parameters that follow theirs
        std::vector<QCheckBox*> switches;  // after the lists, for the switches that follow theirs
        std::vector<QPushButton*> buttons;
    };

    static constexpr int LOG_DOCK_INITIAL_HEIGHT = 150;
    static inline const QString INFO_LOG_TAG = QStringLiteral("INFO");

    void _setup_control_group(ControlGroup& group, ParameterList& parameters, QCheckBox* active,
                              std::vector<Slider*> sliders, std::vector<QPushButton*> buttons,
                              std::vector<QComboBox*> lists = {}, std::vector<QCheckBox*> switches = {});
    void _setup_statusbar();
    // The issue sign; at night in the night palette's reds, like everything else.
    static QIcon _warning_icon();
    void _show_first_run_welcome();
    void _show_window_as_configured();
    void _refresh_session_controls(const QString& session_status, const QString& web_status);
    void _refresh_labels(const QString& session_status, const QString& web_status);
    void _refresh_workers();
    void _refresh_issue_indicators();
    void _start_session(bool is_retry = false);
    void _stop_session(bool ask_confirmation = true);
    bool _open_preferences();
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
    void _activate_group(ControlGroup& group, bool active);
    void _apply_group(ControlGroup& group);
    static void _reset_sliders(const ControlGroup& group);
    static ParameterPtr _list_parameter(const ControlGroup& group, std::size_t index);
    static void _reload_group(const ControlGroup& group);

    Controller& _controller;
    DynamicData& _live_data;  // the controller's
    std::unique_ptr<Ui::stack_window> _ui;
    QRDisplay* _qrDisplay = nullptr;
    SessionLogModel* _log_model = nullptr;
    QTimer _log_follow_timer;
    QIcon _warning_sign_on;
    QIcon _warning_sign_off;
    QGraphicsPixmapItem* _image_item = nullptr;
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
    ControlGroup _background_group;
    ControlGroup _rgb_group;
    ControlGroup _autostretch_group;
    ControlGroup _levels_group;
    ElidedLabel* _lbl_statusbar_session_status = nullptr;
    ElidedLabel* _lbl_statusbar_current_profile = nullptr;
    ElidedLabel* _lbl_statusbar_scanner_status = nullptr;
    ElidedLabel* _lbl_statusbar_stack_size = nullptr;
    ElidedLabel* _lbl_statusbar_stack_exposure = nullptr;
    ElidedLabel* _lbl_statusbar_web_server_status = nullptr;
    ElidedLabel* _lbl_statusbar_frame_total_proc = nullptr;
};

}  // namespace nightloom
