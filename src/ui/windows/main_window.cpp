// The main window's construction, refresh, session log intake, session buttons and closing.

#include "main_window.h"
#include "ui_stack_window.h"

#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "core/text_forms.h"
#include "model/labels.h"
#include "model/live_data.h"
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
#include <QSignalBlocker>

#include <utility>

namespace nightloom {

namespace {
const NightloomLogAdapter logger("nightloom.ui");

QString session_status_text(const Session& session) {
    if (session.is_running()) return I18n::RUNNING_F;
    if (session.is_paused()) return I18n::PAUSED;
    return I18n::STOPPED_F;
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
    setWindowTitle(QStringLiteral("Nightloom"));
    // On a small screen the panels are smaller than their contents; everything stays reachable.
    for (QDockWidget* dock : {_ui->session_dock, _ui->log_dock, _ui->processing_dock, _ui->frames_dock})
        make_scrollable(dock);
    // Beside the log, under the picture: the table wants width more than height.
    splitDockWidget(_ui->log_dock, _ui->frames_dock, Qt::Horizontal);
    connect(_ui->frames_panel, &FramesPanel::drop_last_frame_requested, this, &MainWindow::_drop_last_frame);
    connect(_ui->frames_panel, &FramesPanel::quality_gate_changed, this, [this] { _controller.apply_settings(); });
    _ui->log->setFont(monospace_font(
        {_ui->log->font().family(), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")}));
    _log_model = new SessionLogModel(this);
    _ui->log->setModel(_log_model);
    _log_follow_timer.setSingleShot(true);
    _log_follow_timer.setInterval(0);
    connect(&_log_follow_timer, &QTimer::timeout, _ui->log, &QListView::scrollToBottom);

    _qrDisplay = new QRDisplay(_live_data, this);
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

    _setup_control_group(_background_group, _controller.get_background_parameters(), _ui->chk_background_active, {},
                         {_ui->btn_background_reset, _ui->btn_background_reload, _ui->btn_background_apply},
                         {_ui->cb_background_degree});
    _setup_control_group(_rgb_group, _controller.get_rgb_parameters(), _ui->chk_rgb_active,
                         {_ui->sld_rgb_r, _ui->sld_rgb_g, _ui->sld_rgb_b, _ui->sld_rgb_saturation},
                         {_ui->btn_rgb_reset, _ui->btn_rgb_reload, _ui->btn_rgb_apply}, {}, {_ui->chk_rgb_neutral_sky});
    _setup_control_group(_autostretch_group, _controller.get_autostretch_parameters(), _ui->chk_stretch_active,
                         {_ui->sld_stretch_strength},
                         {_ui->btn_stretch_reset, _ui->btn_stretch_reload, _ui->btn_stretch_apply});
    _setup_control_group(_levels_group, _controller.get_levels_parameters(), _ui->chk_levels_active,
                         {_ui->sld_black, _ui->sld_midtones, _ui->sld_white},
                         {_ui->btn_levels_reset, _ui->btn_levels_reload, _ui->btn_levels_apply});

    _controller.add_model_observer(this);
    const std::array<int, 4> geometry = config::get_window_geometry();
    // Saved on a larger screen, or on one that is gone: the window must not outgrow this one.
    setGeometry(restorable_geometry(QRect(geometry[0], geometry[1], geometry[2], geometry[3])));
    reset_image_view();
    _setup_statusbar();
    _ui->action_night_red_image->setChecked(config::get_night_red_image());
    _ui->action_night_mode->setChecked(config::get_night_mode_active());
    if (_live_data.is_first_run) _show_first_run_welcome();
    update_display();
    MESSAGE_HUB.add_receiver(this);

    _lbl_statusbar_current_profile->setText(I18n::PROFILE + QStringLiteral(" : ") +
                                            (config::get_profile() == 0 ? I18n::VISUAL : QStringLiteral("Photo")));
    _show_window_as_configured();
    _ui->action_create_launcher->setVisible(desktop_launcher::is_supported());

    _ui->lbl_stack_exposure->setFont(
        monospace_font({QStringLiteral("Courier New"), QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono")}));
}

MainWindow::~MainWindow() { _controller.remove_model_observer(this); }

void MainWindow::_setup_control_group(ControlGroup& group, ParameterList& parameters, QCheckBox* active,
                                      std::vector<Slider*> sliders, std::vector<QPushButton*> buttons,
                                      std::vector<QComboBox*> lists, std::vector<QCheckBox*> switches) {
    group.parameters = &parameters;
    group.sliders = std::move(sliders);
    group.lists = std::move(lists);
    group.buttons = std::move(buttons);
    group.switches = std::move(switches);
    group.controls = {active};
    group.controls.insert(group.controls.end(), group.sliders.begin(), group.sliders.end());
    group.controls.insert(group.controls.end(), group.lists.begin(), group.lists.end());
    group.controls.insert(group.controls.end(), group.switches.begin(), group.switches.end());
    for (std::size_t i = 0; i < group.lists.size(); ++i)
        if (const auto* list = dynamic_cast<const ListParameter*>(_list_parameter(group, i).get()))
            group.lists[i]->addItems(list->choices);
    // The first parameter is the "active" switch; the range parameters follow in the sliders' order.
    set_sliders_defaults(ParameterList(parameters.begin() + 1, parameters.end()), group.sliders);
    init_params(parameters, group.controls);
}

void MainWindow::_show_first_run_welcome() {
    logger.info(QStringLiteral("First run detected"));
    const QString separator = QStringLiteral("\n\n");
    message_box(QCoreApplication::translate("MainWindow", "Welcome to Nightloom"),
                QCoreApplication::translate("MainWindow", "It appears this is your first use of Nightloom. Welcome !") +
                    separator +
                    QCoreApplication::translate("MainWindow", "Clicking OK will bring up the settings page.") +
                    separator +
                    QCoreApplication::translate("MainWindow", "Please set the paths for the Scan and Work folders."));
    _open_preferences();
}

void MainWindow::_show_window_as_configured() {
    const bool full_screen = config::get_full_screen_active();
    _ui->action_full_screen->setChecked(full_screen);
    if (full_screen)
        showFullScreen();
    else if (config::get_window_maximized())
        showMaximized();
    else
        show();
    keep_frame_within_screen(*this);
    // Once the window has its size on this screen: set before, the height would be lost when
    // the window shrinks to fit a small screen.
    resizeDocks({_ui->log_dock}, {LOG_DOCK_INITIAL_HEIGHT}, Qt::Vertical);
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
            // An ignored wish would also let it vanish: a few characters stay.
            label->setMinimumWidth(label->minimumSizeHint().width());
            _ui->statusBar->addWidget(label, 1);
        } else {
            label->set_uncut_characters(STATUS_UNCUT_CHARACTERS);
            _ui->statusBar->addWidget(label);
        }
    }
}

void MainWindow::update_display(bool image_only) {
    _ui->histogram_view->show_histograms(_live_data.histogram_container());
    if (image_only) {
        _update_image();
        return;
    }
    QString web_status = I18n::STOPPED_M;
    if (_controller.is_www_stopping()) {
        web_status = I18n::STOPPING;
    } else if (_live_data.web_server_is_running) {
        const QString address = web_server_url(_live_data.web_server_ip, config::get_www_server_port_number());
        web_status = I18n::RUNNING_M + QStringLiteral(" : <a href=\"%1\" style=\"color: #CC0000\">%1</a>").arg(address);
    }
    _ui->action_qrcode->setEnabled(_live_data.web_server_is_running && !_controller.is_www_stopping());
    const QString session_status = session_status_text(_live_data.session);
    _refresh_session_controls(session_status, web_status);
    _refresh_labels(session_status, web_status);
    _refresh_workers();
    _refresh_issue_indicators();
    _ui->frames_panel->refresh(_live_data.frame_log, _controller.can_drop_last_frame());
    if (const ImagePtr result = _live_data.post_processor_result) _ui->rgbProcessBox->setEnabled(result->is_color());

    const int stored_threshold = config::get_minimum_match_count();
    _ui->sld_align_threshold->setValue(stored_threshold);
    _ui->lbl_align_threshold->setNum(_ui->sld_align_threshold->value());
    // The slider clamps a stored value out of its range; the setting follows it even when the
    // clamped position was already shown and no change was signalled.
    if (_ui->sld_align_threshold->value() != stored_threshold)
        on_sld_align_threshold_valueChanged(_ui->sld_align_threshold->value());
}

void MainWindow::_refresh_session_controls(const QString& session_status, const QString& web_status) {
    _ui->lbl_web_server_status_main->setText(web_status);
    _ui->lbl_session_status->setText(session_status);
    const Session& session = _live_data.session;
    _ui->btn_session_start->setEnabled(session.is_stopped() || session.is_paused());
    _ui->btn_session_stop->setEnabled(session.is_running() || session.is_paused());
    _ui->btn_session_pause->setEnabled(session.is_running());
    _ui->chk_align->setEnabled(session.is_stopped());
    _ui->cb_stacking_mode->setEnabled(session.is_stopped());
    _ui->btn_web_start->setEnabled(!_live_data.web_server_is_running);
    _ui->btn_web_stop->setEnabled(_live_data.web_server_is_running && !_controller.is_www_stopping());
}

void MainWindow::_refresh_labels(const QString& session_status, const QString& web_status) {
    const QString stack_size = QString::number(_live_data.stack_size);
    const QString exposure = format_duration(_live_data.total_exposure_time);
    _ui->lbl_stack_size->setText(stack_size);
    _ui->lbl_stack_exposure->setText(exposure);
    _lbl_statusbar_scanner_status->setText(I18n::SCANNER + QLatin1Char(' ') + I18n::OF + QLatin1Char(' ') +
                                           config::get_scan_folder_path() + QStringLiteral(" : ") +
                                           (_live_data.session.is_running() ? I18n::RUNNING_M : I18n::STOPPED_M));
    _lbl_statusbar_web_server_status->setText(I18n::WEB_SERVER + QStringLiteral(" : ") + web_status);
    _lbl_statusbar_session_status->setText(I18n::SESSION + QLatin1Char(' ') + session_status);
    _lbl_statusbar_stack_size->setText(I18n::STACK_SIZE + QStringLiteral(" : ") + stack_size);
    _lbl_statusbar_stack_exposure->setText(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Total stack exp. time: {}"), {exposure}));
    _lbl_statusbar_frame_total_proc->setText(
        fill_placeholders(QCoreApplication::translate("MainWindow", "Total frame proc. time: {} s"),
                          {QStringLiteral("%1").arg(_live_data.last_timing, 6, 'f', 1)}));
}

void MainWindow::_refresh_workers() {
    _ui->lbl_pre_process_queue_size->setNum(_live_data.pre_process_queue.qsize());
    _ui->lbl_stack_queue_size->setNum(_live_data.stacker_queue.qsize());
    _ui->lbl_process_queue_size->setNum(_live_data.process_queue.qsize());
    _ui->lbl_save_queue_size->setNum(_live_data.save_queue.qsize());
    const auto status = [](bool busy) { return busy ? I18n::WORKER_STATUS_BUSY : WORKER_STATUS_IDLE; };
    _ui->lbl_pre_processor_status->setText(status(_live_data.pre_processor_busy));
    _ui->lbl_stacker_status->setText(status(_live_data.stacker_busy));
    _ui->lbl_post_processor_status->setText(status(_live_data.post_processor_busy));
    _ui->lbl_saver_status->setText(status(_live_data.saver_busy));
}

void MainWindow::_refresh_issue_indicators() {
    const bool issues = _live_data.has_new_warnings;
    _ui->action_ack_issues->setEnabled(issues);
    _ui->btn_issues_ack->setEnabled(issues);
    _ui->btn_issues->setEnabled(issues);
    const QIcon& icon = issues ? _warning_sign_on : _warning_sign_off;
    _ui->btn_issues_ack->setIcon(icon);
    _ui->btn_issues->setIcon(icon);
    _update_issues_button_visibility();
}

void MainWindow::_update_issues_button_visibility() {
    _ui->btn_issues->setVisible(_ui->action_ack_issues->isEnabled() && !_ui->log_dock->isVisible());
}

void MainWindow::on_message(const QString& text) {
    if (text.contains(QLatin1String("WARNING")) || text.contains(QLatin1String("ERROR")))
        _live_data.has_new_warnings = true;
    _log_model->append(text, text.contains(INFO_LOG_TAG) && _ui->btn_issues_only->isChecked());
    if (_ui->btn_follow_logs->isChecked() && _ui->log->isVisible()) _follow_log();
}

void MainWindow::_follow_log() {
    // Scrolling lays the list out: once per batch of lines, not once per line.
    if (!_log_follow_timer.isActive()) _log_follow_timer.start();
}

void MainWindow::on_btn_session_start_clicked() {
    _ui->btn_session_start->setEnabled(false);
    _ui->lbl_session_status->setText(I18n::STARTING);
    QCoreApplication::processEvents();
    _start_session();
    update_display();
}

void MainWindow::on_btn_session_pause_clicked() {
    _ui->btn_session_pause->setEnabled(false);
    QCoreApplication::processEvents();
    _controller.pause_session();
    update_display();
}

void MainWindow::on_btn_session_stop_clicked() {
    _ui->btn_session_stop->setEnabled(false);
    _ui->lbl_session_status->setText(I18n::STOPPING);
    QCoreApplication::processEvents();
    _stop_session();
    update_display();
}

void MainWindow::_start_session(bool is_retry) {
    const bool new_session = _live_data.session.is_stopped();
    if (new_session) {
        _log_model->clear();
        reset_image_view();
    }
    try {
        _controller.start_session();
        if (is_retry)
            message_box(QCoreApplication::translate("MainWindow", "Session started"),
                        QCoreApplication::translate("MainWindow", "Session successfully started after retry"));
    } catch (const FolderSetupError& error) {
        const QString text =
            error.details + QStringLiteral("\n\n") +
            QCoreApplication::translate("MainWindow", "Session cannot start\n\n") +
            QCoreApplication::translate("MainWindow", "Do you want to fix the issue in Nightloom preferences ?");
        if (question(error.message, text) && _open_preferences()) _start_session(true);
    } catch (const SessionError& error) {
        error_box(error.message, error.details + QStringLiteral("\n\n") +
                                     QCoreApplication::translate("MainWindow", "Session start aborted"));
    }
}

void MainWindow::_stop_session(bool ask_confirmation) {
    if (_live_data.session.is_stopped()) return;
    SessionStopDialog dialog(this);
    if (ask_confirmation && _live_data.stack_size > 0 && dialog.exec() != QDialog::Accepted) return;
    if (dialog.save_on_stop() && _live_data.post_processor_result) _controller.save_post_process_result(true);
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

void MainWindow::close_without_confirmation() {
    _ask_stop_confirmation = false;
    close();
    _ask_stop_confirmation = true;
}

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

bool MainWindow::_open_preferences() {
    const bool extraction_before = config::get_background_extraction();
    const int degree_before = config::get_background_degree();
    PreferencesDialog dialog(_live_data, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!accepted) return false;
    _controller.apply_settings();
    _ui->frames_panel->reload_quality_gate();
    // New starting values of the background extraction reach the panel at once; unchanged
    // ones leave what the user set there alone.
    if (config::get_background_extraction() != extraction_before || config::get_background_degree() != degree_before) {
        ParameterList& background = *_background_group.parameters;
        background.at(0)->set_value(config::get_background_extraction());
        background.at(1)->set_value(QString::number(config::get_background_degree()));
        _reload_group(_background_group);
        _controller.apply_processing();
    }
    update_display();
    return true;
}

void MainWindow::reset_image_view() {
    QGraphicsScene* previous = _ui->image_view->scene();
    auto* scene = new QGraphicsScene(this);
    _ui->image_view->setScene(scene);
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
}

}  // namespace nightloom
