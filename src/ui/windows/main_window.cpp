// The main window's construction, refresh, session log intake, session buttons and closing.

#include "main_window.h"
#include "ui_stack_window.h"

#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "core/text_forms.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "output/session_store.h"
#include "processing/enhancement/post_process.h"
#include "ui/dialogs/continue_offer.h"
#include "ui/dialogs/continue_stack_dialog.h"
#include "ui/dialogs/desktop_launcher.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/qr_code.h"
#include "ui/dialogs/qr_display.h"
#include "ui/dialogs/save_wait_dialog.h"
#include "ui/dialogs/session_stop_dialog.h"
#include "ui/looks/fonts.h"
#include "ui/looks/night_mode.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/frames_panel.h"
#include "ui/widgets/session_log_model.h"
#include "ui/widgets/slider.h"
#include "ui/windows/screen_fit.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>

#include <utility>

namespace nightloom {

namespace {
constexpr const char* LOG_NAME = "nightloom.ui";
const NightloomLogAdapter logger(LOG_NAME);

QString session_status_text(const Session& session) {
    if (session.is_running()) return I18n::RUNNING_F();
    if (session.is_paused()) return I18n::PAUSED();
    return I18n::STOPPED_F();
}
}  // namespace

MainWindow::MainWindow(Controller& controller, QWidget* parent)
    : QMainWindow(parent),
      _controller(controller),
      _live_data(controller.live_data()),
      _ui(std::make_unique<Ui::stack_window>()) {
    _warning_sign_on = _warning_icon();
    setWindowIcon(QIcon(QStringLiteral(":/icons/nightloom_logo.png")));

    _ui->setupUi(this);
    // Before anything below sets a control that a handler follows.
    _connect_handlers();
    setWindowTitle(QStringLiteral("Nightloom"));
    // On a small screen the panels are smaller than their contents; everything stays reachable.
    for (QDockWidget* dock : {_ui->session_dock, _ui->log_dock, _ui->processing_dock, _ui->frames_dock})
        make_scrollable(dock);
    connect(_ui->frames_panel, &FramesPanel::drop_last_frame_requested, this, &MainWindow::_drop_last_frame);
    connect(_ui->frames_panel, &FramesPanel::quality_gate_changed, this, [this] { _controller.apply_settings(); });
    _ui->log->setFont(monospace_font(
        {_ui->log->font().family(), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")}));
    _log_model = new SessionLogModel(this);
    _ui->log->setModel(_log_model);
    _log_follow_timer.setSingleShot(true);
    _log_follow_timer.setInterval(0);
    connect(&_log_follow_timer, &QTimer::timeout, _ui->log, &QListView::scrollToBottom);

    _qrDisplay = new QRDisplay(
        _live_data, [this] { return _controller.pairing_token(); }, this);
    connect(_qrDisplay, &QRDisplay::new_pairing_code_requested_signal, this, [this] {
        _controller.renew_pairing_token();
        _qrDisplay->update_code();
    });
    _qrDisplay->hide();
    connect(_qrDisplay, &QRDisplay::visibility_changed_signal, this, &MainWindow::on_qr_display_visibility_changed);

    {
        // Filling the list is not a choice of the user: it must not reach the stacker.
        const QSignalBlocker blocker(_ui->cb_stacking_mode);
        for (const StackingMode mode : {StackingMode::sum, StackingMode::mean})
            _ui->cb_stacking_mode->addItem(label_of(mode), QVariant::fromValue(mode));
        _ui->cb_stacking_mode->setCurrentIndex(
            _ui->cb_stacking_mode->findData(QVariant::fromValue(_controller.get_stacking_mode())));
    }
    _ui->chk_align->setChecked(_controller.get_align_before_stack());
    _ui->chk_save_every_image->setChecked(_controller.get_save_every_image());

    _setup_processing_panel();

    _follow_live_data();
    _controller.remote_control().set_actions(this);
    const std::array<int, 4> geometry = config::get_window_geometry();
    // Saved on a larger screen, or on one that is gone: the window must not outgrow this one.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The first start has no size of its own yet: the whole screen is the picture's (also
    // where no window manager would act on the wish to be maximised).
    const QRect window_geometry = _live_data.is_first_run && screen
                                      ? screen->availableGeometry()
                                      : restorable_geometry(QRect(geometry[0], geometry[1], geometry[2], geometry[3]));
    setGeometry(window_geometry);
    _arrange_panels(window_geometry);
    reset_image_view();
    _setup_statusbar();
    _setup_status_tips();
    _ui->action_night_red_image->setChecked(config::get_night_red_image());
    _ui->action_night_mode->setChecked(config::get_night_mode_active());
    _ui->action_show_annotations->setChecked(config::get_show_annotations());
    if (_live_data.is_first_run) _show_first_run_welcome();
    update_display();
    MESSAGE_HUB.add_receiver(this);

    const QString profile = config::get_profile() == 0 ? I18n::VISUAL() : QStringLiteral("Photo");
    _lbl_statusbar_current_profile->setText(I18n::PROFILE() + QStringLiteral(" : ") + profile);
    _lbl_statusbar_current_profile->set_short_text(profile);
    _show_window_as_configured();
    _ui->action_create_launcher->setVisible(desktop_launcher::is_supported());

    _ui->lbl_stack_exposure->setFont(
        monospace_font({QStringLiteral("Courier New"), QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono")}));
}

MainWindow::~MainWindow() {
    _controller.remote_control().set_actions(nullptr);
    // The widgets outlive this part of the window: hidden as the base class closes them, the
    // docks would call handlers of a window that is gone.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void MainWindow::_setup_processing_panel() {
    const AdjustableStages& stages = _controller.adjustable_stages();
    const BackgroundExtraction::Parameters& background = stages.background->parameters();
    const AutoStretch::Parameters& stretch = stages.autostretch->parameters();
    const Levels::Parameters& levels = stages.levels->parameters();
    const ColorBalance::Parameters& rgb = stages.color_balance->parameters();
    _ui->cb_background_degree->addItems(background.degree->choices);
    const std::shared_ptr<ListParameter>& palette = stages.filters->parameters().palette;
    _ui->cb_filter_palette->addItems(palette->choices);
    _ui->cb_filter_palette->setCurrentText(std::get<QString>(palette->value()));
    // A palette is a look at the same stacks: chosen, it shows at once, and the next start
    // begins with it.
    connect(_ui->cb_filter_palette, &QComboBox::textActivated, this, [this, palette](const QString& chosen) {
        palette->set_value(chosen);
        config::set_filter_palette(chosen);
        _controller.apply_processing();
    });
    _background_group = {
        _ui->chk_background_active,
        _ui->btn_background_reset,
        _ui->btn_background_reload,
        _ui->btn_background_apply,
        {{background.active, _ui->chk_background_active}, {background.degree, _ui->cb_background_degree}}};
    _autostretch_group = {_ui->chk_stretch_active,
                          _ui->btn_stretch_reset,
                          _ui->btn_stretch_reload,
                          _ui->btn_stretch_apply,
                          {{stretch.active, _ui->chk_stretch_active}, {stretch.strength, _ui->sld_stretch_strength}}};
    _levels_group = {_ui->chk_levels_active,
                     _ui->btn_levels_reset,
                     _ui->btn_levels_reload,
                     _ui->btn_levels_apply,
                     {{levels.active, _ui->chk_levels_active},
                      {levels.black, _ui->sld_black},
                      {levels.midtones, _ui->sld_midtones},
                      {levels.white, _ui->sld_white}}};
    _rgb_group = {_ui->chk_rgb_active,
                  _ui->btn_rgb_reset,
                  _ui->btn_rgb_reload,
                  _ui->btn_rgb_apply,
                  {{rgb.active, _ui->chk_rgb_active},
                   {rgb.red, _ui->sld_rgb_r},
                   {rgb.green, _ui->sld_rgb_g},
                   {rgb.blue, _ui->sld_rgb_b},
                   {rgb.saturation, _ui->sld_rgb_saturation},
                   {rgb.neutral_sky, _ui->chk_rgb_neutral_sky}}};
    for (ControlGroup* group : _control_groups()) {
        set_sliders_defaults(group->bindings);
        init_params(group->bindings);
        connect(group->active, &QCheckBox::clicked, this,
                [this, group](bool checked) { _activate_group(*group, checked); });
        connect(group->apply, &QPushButton::clicked, this, [this, group] { _apply_group(*group); });
        connect(group->reset, &QPushButton::clicked, this, [group] {
            for (const ParameterBinding& binding : group->bindings) binding.show_default();
        });
        connect(group->reload, &QPushButton::clicked, this, [group] { update_controls_from_params(group->bindings); });
    }
    // One click balances the sky: no Apply needed, as for the group's own switch.
    connect(_ui->chk_rgb_neutral_sky, &QCheckBox::clicked, this, [this] { _apply_group(_rgb_group); });
}

void MainWindow::_show_first_run_welcome() {
    // The welcome itself came before this window: the demonstration it offers needs its folders
    // before the controller exists.
    logger.info(QStringLiteral("First run detected"));
    _open_preferences(SessionFolder::scan);
}

void MainWindow::_show_window_as_configured() {
    const bool full_screen = config::get_full_screen_active();
    _ui->action_full_screen->setChecked(full_screen);
    if (full_screen)
        showFullScreen();
    else if (config::get_window_maximized() || _live_data.is_first_run)
        showMaximized();
    else
        show();
    keep_frame_within_screen(*this);
    _size_panels();
}

QIcon MainWindow::_warning_icon() {
    QIcon icon(QStringLiteral(":/icons/warning_sign.svg"));
    if (!night_mode::is_active()) return icon;
    return QIcon(QPixmap::fromImage(night_mode::red_tinted(icon.pixmap(64).toImage())));
}

void MainWindow::_setup_statusbar() {
    constexpr int STATUS_UNCUT_CHARACTERS = 20;
    const auto make_label = [this](const char* name) {
        auto* label = new ElidedLabel(_ui->statusBar);
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    };
    _lbl_statusbar_session_status = make_label("lbl_statusbar_session_status");
    _lbl_statusbar_current_profile = make_label("lbl_statusbar_current_profile");
    _lbl_statusbar_scanner_status = make_label("lbl_statusbar_scanner_status");
    _lbl_statusbar_stack_size = make_label("lbl_statusbar_stack_size");
    _lbl_statusbar_stack_size->setMinimumWidth(150);
    _lbl_statusbar_stack_size->setAlignment(Qt::AlignHCenter);
    _lbl_statusbar_stack_exposure = make_label("lbl_statusbar_stack_exposure");
    _lbl_statusbar_web_server_status = make_label("lbl_statusbar_web_server_status");
    _lbl_statusbar_web_server_status->setOpenExternalLinks(true);
    // The address is at the end.
    _lbl_statusbar_web_server_status->set_elide_mode(Qt::ElideLeft);
    _lbl_statusbar_frame_total_proc = make_label("lbl_statusbar_frame_total_proc");
    for (ElidedLabel* label : {_lbl_statusbar_session_status, _lbl_statusbar_current_profile,
                               _lbl_statusbar_scanner_status, _lbl_statusbar_stack_size, _lbl_statusbar_stack_exposure,
                               _lbl_statusbar_web_server_status, _lbl_statusbar_frame_total_proc}) {
        // Not permanent: the status bar hides them while it shows a tip, which then gets the
        // whole width instead of the little the labels would leave it.
        // The scan folder path gives way first: its wish for width is ignored, so that it gets
        // what the others leave, and they are cut (to their first characters) only once it
        // is down to a few characters.
        if (label == _lbl_statusbar_scanner_status) {
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
            _ui->statusBar->addWidget(label, 1);
        } else {
            label->set_uncut_characters(STATUS_UNCUT_CHARACTERS);
            _ui->statusBar->addWidget(label);
        }
    }
}

void MainWindow::_follow_live_data() {
    // Each figure redraws only its own part of the window.
    connect(&_live_data.session, &Session::status_changed_signal, this, &MainWindow::_refresh_states);
    connect(&_live_data, &DynamicData::web_server_changed, this, &MainWindow::_refresh_states);
    connect(&_live_data, &DynamicData::stack_size_changed, this, [this] {
        _refresh_stack_figures();
        // A frame more or less may be taken out again.
        _refresh_frames();
    });
    connect(&_live_data, &DynamicData::total_exposure_time_changed, this, &MainWindow::_refresh_stack_figures);
    connect(&_live_data, &DynamicData::last_timing_changed, this, &MainWindow::_refresh_stack_figures);
    connect(&_live_data, &DynamicData::busy_changed, this, &MainWindow::_refresh_workers);
    for (SignalingQueue* queue :
         {&_live_data.pre_process_queue, &_live_data.stacker_queue, &_live_data.process_queue, &_live_data.save_queue})
        connect(queue, &SignalingQueue::size_changed_signal, this, &MainWindow::_refresh_workers);
    connect(&_live_data, &DynamicData::has_new_warnings_changed, this, &MainWindow::_refresh_issue_indicators);
    connect(&_live_data, &DynamicData::frame_log_changed, this, &MainWindow::_refresh_frames);
    connect(&_live_data, &DynamicData::post_processor_result_changed, this, &MainWindow::_show_result);
    // Set on the last-frame worker's thread: told here through the event loop.
    connect(&_live_data, &DynamicData::last_frame_qimage_changed, this, [this] {
        if (_controller.is_showing_last_frame()) _update_image();
    });
}

void MainWindow::update_display() {
    _ui->histogram_view->show_histograms(_live_data.histogram_container());
    _refresh_states();
    _refresh_stack_figures();
    _refresh_workers();
    _refresh_issue_indicators();
    _refresh_frames();
    _enable_colour_controls();
    _refresh_filter_stacks();

    const int stored_threshold = config::get_minimum_match_count();
    _ui->sld_align_threshold->setValue(stored_threshold);
    _ui->lbl_align_threshold->setNum(_ui->sld_align_threshold->value());
    // The slider clamps a stored value out of its range; the setting follows it even when the
    // clamped position was already shown and no change was signalled.
    if (_ui->sld_align_threshold->value() != stored_threshold)
        on_sld_align_threshold_valueChanged(_ui->sld_align_threshold->value());
}

void MainWindow::_show_result() {
    _ui->histogram_view->show_histograms(_live_data.histogram_container());
    _update_image();
    _enable_colour_controls();
    _refresh_filter_stacks();
}

void MainWindow::_refresh_filter_stacks() {
    const ImagePtr& result = _live_data.post_processor_result();
    _ui->frames_panel->show_filter_stacks(result ? result->filter_stacks.get() : nullptr);
}

void MainWindow::_enable_colour_controls() {
    if (const ImagePtr& result = _live_data.post_processor_result()) _ui->rgbProcessBox->setEnabled(result->is_color());
}

void MainWindow::_refresh_frames() {
    _ui->frames_panel->refresh(_live_data.frame_log(), _controller.can_drop_last_frame());
}

void MainWindow::_refresh_states() {
    QString web_status = I18n::STOPPED_M();
    // Where the status bar is short of room, the address says by itself that the server runs.
    QString web_short;
    if (_controller.is_www_stopping()) {
        web_status = I18n::STOPPING();
    } else if (_live_data.web_server_is_running()) {
        const QString address = web_server_url(_live_data.web_server_ip(), config::get_www_server_port_number());
        // A link in the short form too, in the night palette's red, which is the day's as well.
        web_short = QStringLiteral("<a href=\"%1\" style=\"color: #CC0000\">%1</a>").arg(address);
        web_status = I18n::RUNNING_M() + QStringLiteral(" : ") + web_short;
    }
    const bool server_up = _live_data.web_server_is_running() && !_controller.is_www_stopping();
    _ui->action_qrcode->setEnabled(server_up);
    _ui->btn_web_start->setEnabled(!_live_data.web_server_is_running());
    _ui->btn_web_stop->setEnabled(server_up);
    _web_key_while_stopping->setEnabled(_controller.is_www_stopping());
    _ui->lbl_web_server_status_main->setText(web_status);
    _lbl_statusbar_web_server_status->setText(I18n::WEB_SERVER() + QStringLiteral(" : ") + web_status);
    // Stopped or stopping, the state alone; the whole text is in the tip.
    _lbl_statusbar_web_server_status->set_short_text(web_short.isEmpty() ? web_status : web_short);

    const Session& session = _live_data.session;
    const QString session_status = session_status_text(session);
    _ui->lbl_session_status->setText(session_status);
    _ui->btn_session_start->setEnabled(session.is_stopped() || session.is_paused());
    _ui->btn_session_stop->setEnabled(session.is_running() || session.is_paused());
    _ui->btn_session_pause->setEnabled(session.is_running());
    _ui->chk_align->setEnabled(session.is_stopped());
    _ui->cb_stacking_mode->setEnabled(session.is_stopped());
    _lbl_statusbar_session_status->setText(I18n::SESSION() + QLatin1Char(' ') + session_status);
    const QString scanner_status = session.is_running() ? I18n::RUNNING_M() : I18n::STOPPED_M();
    _lbl_statusbar_scanner_status->setText(I18n::SCANNER() + QLatin1Char(' ') + I18n::OF() + QLatin1Char(' ') +
                                           config::get_scan_folder_path() + QStringLiteral(" : ") + scanner_status);
    // The path gives way first, the state stays; the layout leaves this label only what it is told.
    _lbl_statusbar_scanner_status->set_short_text(I18n::SCANNER() + QStringLiteral(" : ") + scanner_status);
    _lbl_statusbar_scanner_status->setMinimumWidth(_lbl_statusbar_scanner_status->minimumSizeHint().width());
    _refresh_menu_twins();
}

void MainWindow::_refresh_menu_twins() {
    // Enabled exactly as their buttons, and named after what they would do now.
    const auto form_text = [](const char* text) { return QCoreApplication::translate("stack_window", text); };
    const bool pausing = _ui->btn_session_pause->isEnabled();
    _ui->action_session_start_pause->setEnabled(pausing || _ui->btn_session_start->isEnabled());
    _ui->action_session_start_pause->setText(form_text(pausing ? "Pause session" : "Start / Resume session"));
    _ui->action_session_stop->setEnabled(_ui->btn_session_stop->isEnabled());
    _ui->action_session_continue->setEnabled(_live_data.session.is_stopped());
    _ui->action_save_image->setEnabled(_ui->pbSave->isEnabled());
    const bool stopping = _ui->btn_web_stop->isEnabled();
    _ui->action_web_server->setEnabled(stopping || _ui->btn_web_start->isEnabled() || _controller.is_www_stopping());
    _ui->action_web_server->setText(form_text(stopping ? "Stop image server" : "Start image server"));
}

void MainWindow::_refresh_stack_figures() {
    const QString stack_size = QString::number(_live_data.stack_size());
    const QString exposure = format_duration(_live_data.total_exposure_time());
    _ui->lbl_stack_size->setText(stack_size);
    _ui->lbl_stack_exposure->setText(exposure);
    _lbl_statusbar_stack_size->setText(I18n::STACK_SIZE() + QStringLiteral(" : ") + stack_size);
    _lbl_statusbar_stack_size->set_short_text(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Stack: {}"), {stack_size}));
    _lbl_statusbar_stack_exposure->setText(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Total stack exp. time: {}"), {exposure}));
    _lbl_statusbar_stack_exposure->set_short_text(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Exp. {}"), {exposure}));
    _lbl_statusbar_frame_total_proc->setText(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Total frame proc. time: {} s"),
                          {QStringLiteral("%1").arg(_live_data.last_timing(), 6, 'f', 1)}));
    _lbl_statusbar_frame_total_proc->set_short_text(fill_placeholders(
        QCoreApplication::translate("MainWindow", "{} s/frame"), {QString::number(_live_data.last_timing(), 'f', 1)}));
    _refresh_field();
}

void MainWindow::_refresh_workers() {
    _ui->lbl_pre_process_queue_size->setNum(_live_data.pre_process_queue.qsize());
    _ui->lbl_stack_queue_size->setNum(_live_data.stacker_queue.qsize());
    _ui->lbl_process_queue_size->setNum(_live_data.process_queue.qsize());
    _ui->lbl_save_queue_size->setNum(_live_data.save_queue.qsize());
    const auto status = [](bool busy) { return busy ? I18n::WORKER_STATUS_BUSY() : WORKER_STATUS_IDLE; };
    _ui->lbl_pre_processor_status->setText(status(_live_data.is_busy(DynamicData::Worker::pre_processor)));
    _ui->lbl_stacker_status->setText(status(_live_data.is_busy(DynamicData::Worker::stacker)));
    _ui->lbl_post_processor_status->setText(status(_live_data.is_busy(DynamicData::Worker::post_processor)));
    _ui->lbl_saver_status->setText(status(_live_data.is_busy(DynamicData::Worker::saver)));
}

void MainWindow::_refresh_issue_indicators() {
    const bool issues = _live_data.has_new_warnings();
    _ui->action_ack_issues->setEnabled(issues);
    _ui->btn_issues_ack->setEnabled(issues);
    _ui->btn_issues->setEnabled(issues);
    const QIcon& icon = issues ? _warning_sign_on : _warning_sign_off;
    _ui->btn_issues_ack->setIcon(icon);
    _ui->btn_issues->setIcon(icon);
    _update_issues_button_visibility();
}

// The button is a shortcut to the log, so it shows only while there are unacknowledged issues and
// the log is out of sight. It depends on both, hence the calls from the refresh and from the log
// dock's visibility handler.
void MainWindow::_update_issues_button_visibility() {
    _ui->btn_issues->setVisible(_ui->action_ack_issues->isEnabled() && !_ui->log_dock->isVisible());
}

void MainWindow::on_message(const QString& text, MessageHub::Level level) {
    const bool is_issue = level != MessageHub::Level::info;
    if (is_issue) _live_data.set_has_new_warnings(true);
    _log_model->append(text, is_issue);
    if (_ui->btn_follow_logs->isChecked() && _ui->log->isVisible()) _follow_log();
}

void MainWindow::_follow_log() {
    // Scrolling lays the list out: once per batch of lines, not once per line.
    if (!_log_follow_timer.isActive()) _log_follow_timer.start();
}

void MainWindow::on_btn_session_start_clicked() {
    _ui->btn_session_start->setEnabled(false);
    _refresh_menu_twins();
    _ui->lbl_session_status->setText(I18n::STARTING());
    QCoreApplication::processEvents();
    _start_session();
    update_display();
}

void MainWindow::on_btn_session_pause_clicked() {
    _ui->btn_session_pause->setEnabled(false);
    _refresh_menu_twins();
    QCoreApplication::processEvents();
    _controller.pause_session();
    update_display();
}

void MainWindow::on_btn_session_stop_clicked() {
    _ui->btn_session_stop->setEnabled(false);
    _refresh_menu_twins();
    _ui->lbl_session_status->setText(I18n::STOPPING());
    QCoreApplication::processEvents();
    _stop_session();
    update_display();
}

void MainWindow::_continue_saved_stack() {
    if (!_live_data.session.is_stopped()) return;
    ContinueStackDialog dialog(config::get_work_folder_path(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    _ui->btn_session_start->setEnabled(false);
    _refresh_menu_twins();
    _ui->lbl_session_status->setText(I18n::STARTING());
    QCoreApplication::processEvents();
    _start_session(false, dialog.path());
    update_display();
}

void MainWindow::_start_session(bool is_retry, const QString& stack_to_continue) {
    const bool new_session = _live_data.session.is_stopped();
    if (new_session) {
        _log_model->clear();
        reset_image_view();
    }
    bool resume = false;
    if (new_session && !is_retry && stack_to_continue.isEmpty())
        if (const auto saved = saved_session_summary(config::get_work_folder_path())) {
            const ContinueOffer::Choice choice = ContinueOffer(*saved, this).ask();
            if (choice == ContinueOffer::Choice::cancel) return;
            resume = choice == ContinueOffer::Choice::continue_saved;
        }
    try {
        if (stack_to_continue.isEmpty())
            _controller.start_session(resume);
        else
            _controller.continue_saved_stack(stack_to_continue);
        // The preferences just closed: a box here would only be one more thing to dismiss.
        if (is_retry)
            MESSAGE_HUB.dispatch_info(LOG_NAME, QT_TRANSLATE_NOOP("", "Session successfully started after retry"));
    } catch (const FolderSetupError& error) {
        const QString text =
            error.details + QStringLiteral("\n\n") +
            QCoreApplication::translate("MainWindow", "Session cannot start\n\n") +
            QCoreApplication::translate("MainWindow", "Do you want to fix the issue in Nightloom preferences ?");
        if (question(error.message, text) && _open_preferences(error.folder))
            _start_session(true, stack_to_continue);
    } catch (const SessionError& error) {
        error_box(error.message, error.details + QStringLiteral("\n\n") +
                                     QCoreApplication::translate("MainWindow", "Session start aborted"));
    }
}

void MainWindow::_stop_session(bool ask_confirmation) {
    if (_live_data.session.is_stopped()) return;
    SessionStopDialog dialog(this);
    if (ask_confirmation && _live_data.stack_size() > 0 && dialog.exec() != QDialog::Accepted) return;
    if (dialog.save_on_stop() && _live_data.post_processor_result()) _controller.save_post_process_result(true);
    _controller.stop_session();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!isFullScreen()) {
        const QRect frame = geometry();
        config::set_window_geometry(frame.x(), frame.y(), frame.width(), frame.height());
    }
    config::set_full_screen_active(isFullScreen());
    config::set_window_maximized(isMaximized());
    config::set_night_mode_active(_ui->action_night_mode->isChecked());
    config::set_night_red_image(_ui->action_night_red_image->isChecked());
    _save_config();
    _stop_session(_ask_stop_confirmation);
    if (!_live_data.session.is_stopped()) {
        event->ignore();
        return;
    }
    SaveWaitDialog wait(_controller, this);
    if (wait.count_remaining_images() > 0) wait.exec();
    event->accept();
}

// close() runs closeEvent before it returns, so the flag needs to be off only during the call. It
// is set back so that later closes of the same window object ask again.
void MainWindow::close_without_confirmation() {
    _ask_stop_confirmation = false;
    close();
    _ask_stop_confirmation = true;
}

// A failure is only reported: the caller goes on, so an unwritable settings file does not keep the
// window from closing.
void MainWindow::_save_config() {
    try {
        config::save();
    } catch (const CouldNotSaveConfig& error) {
        error_box(error.message,
                  fill_placeholders(
                      QCoreApplication::translate("MainWindow", "Your settings could not be saved\n\nDetails : {}"),
                      {error.details}));
    }
}

bool MainWindow::_open_preferences(std::optional<SessionFolder> folder) {
    const bool extraction_before = config::get_background_extraction();
    const int degree_before = config::get_background_degree();
    PreferencesDialog dialog(_live_data, this);
    if (folder) dialog.show_folder(*folder);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!accepted) return false;
    _controller.apply_settings();
    _ui->frames_panel->reload_quality_gate();
    // New starting values of the background extraction reach the panel at once; unchanged
    // ones leave what the user set there alone.
    if (config::get_background_extraction() != extraction_before || config::get_background_degree() != degree_before) {
        const BackgroundExtraction::Parameters& background = _controller.adjustable_stages().background->parameters();
        background.active->set_value(config::get_background_extraction());
        background.degree->set_value(QString::number(config::get_background_degree()));
        update_controls_from_params(_background_group.bindings);
        _controller.apply_processing();
    }
    update_display();
    return true;
}

void MainWindow::reset_image_view() {
    QGraphicsScene* previous = _ui->image_view->scene();
    auto* scene = new QGraphicsScene(this);
    _ui->image_view->setScene(scene);
    _sky_overlay = nullptr;  // it goes with the old scene
    _sky_overlay_drawn.clear();
    delete previous;
    _ui->image_view->reset_zoom();
    _image_item = scene->addPixmap(QPixmap());
    _picture = QImage(QStringLiteral(":/icons/window_background.png"));
    _picture_is_stack = false;
    _picture_is_frame = false;
    _fit_next_picture = true;
    _show_picture();
}

void MainWindow::_update_image() {
    std::shared_ptr<const QImage> image;
    if (_controller.is_showing_last_frame()) image = _live_data.last_frame_qimage();
    const bool showing_frame = image != nullptr;
    if (!image) image = _live_data.post_processor_result_qimage();
    _show_picture_caption(showing_frame);
    if (!image) {
        // No stack to go back to from the frame: the artwork again, rather than a frame that
        // would pass for the stack.
        if (_picture_is_frame) reset_image_view();
        return;
    }
    _picture = *image;
    // Like the stack, the frame keeps its colours at night unless the user asks for red.
    _picture_is_stack = true;
    _picture_is_frame = showing_frame;
    _show_picture();
    // The first picture of a session is seen whole; the user's zoom is kept from then on.
    if (std::exchange(_fit_next_picture, false)) _ui->image_view->adjustZoom();
}

void MainWindow::_show_picture_caption(bool showing_frame) {
    QString caption;
    if (showing_frame)
        caption = QCoreApplication::translate("MainWindow", "Last frame, not the stack");
    else if (_controller.is_showing_last_frame())
        caption = QCoreApplication::translate("MainWindow", "Last frame: waiting for the next one; this is the stack");
    _ui->image_view->set_caption(caption);
}

void MainWindow::_drop_last_frame() {
    _controller.drop_last_frame();
    update_display();
}

void MainWindow::_show_picture() {
    // The stack keeps its colours at night unless the user asks for red; the artwork never does.
    const bool red = night_mode::is_active() && (!_picture_is_stack || _ui->action_night_red_image->isChecked());
    _image_item->setPixmap(QPixmap::fromImage(red ? night_mode::red_tinted(_picture) : _picture));
    // The scene is the picture: a scene grown by an earlier, larger picture would keep room to
    // scroll around it, and its lazy growth would put a picture fitted at once off centre.
    _image_item->scene()->setSceneRect(_image_item->boundingRect());
    _show_sky_overlay();
}

}  // namespace nightloom
