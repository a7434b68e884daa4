// The main window driven through the real controller: enablement by session state, refresh
// texts, the session log's issue handling, shortcuts, the threshold clamp, the processing
// panel, image-only mode, closing and a first run. Runs in a network namespace of its own, so
// that the image server can start.

#include "../dialogs/modal_answerer.h"
#include "temp_home.h"
#include "window_test_support.h"

#include "core/config.h"
#include "core/messaging.h"
#include "logic/controller.h"
#include "logic/remote_control.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "processing/enhancement/post_process.h"
#include "ui/widgets/frame_table_model.h"
#include "ui/widgets/histogram_view.h"
#include "ui/widgets/image_view.h"
#include "ui/widgets/session_log_model.h"
#include "ui/widgets/slider.h"
#include "ui/windows/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFontInfo>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace nightloom;

namespace {

// Fixture around one real window. start() writes the settings, then builds the controller on
// live_data and the window on the controller; TearDown() undoes this in reverse. Tests change
// state through live_data, the controller or simulated input, call settle() where queued events
// must run, and read the outcome from widgets found by object name. Message boxes are collected in
// boxes, the class names of other modal dialogs in dialogs.
class MainWindowTest : public ::testing::Test {
protected:
    // The base case has all its folders and answers message boxes with Enter. Derived fixtures
    // override SetUp() to pass other arguments to start().
    void SetUp() override { start(true); }

    // with_folders: a settings file naming existing scan, work and web folders; otherwise a
    // first run with no settings file at all. key: the answer to every message box. more:
    // further lines of the settings file.
    void start(bool with_folders, Qt::Key key = Qt::Key_Enter, const QString& more = {}) {
        // The answerer has to exist before the window does: on a first run the preferences open
        // while start() is still running, and a modal dialog without an answer would hang the
        // test.
        answerer = std::make_unique<ModalAnswerer>(key);
        answerer->on_dialog = [this](QWidget* dialog) {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            // The member is looked up at each call, so a test can replace on_dialog after start()
            // has returned. The name is noted first and stands whatever the callback does to the
            // dialog.
            if (on_dialog) on_dialog(static_cast<QDialog*>(dialog));
        };
        if (with_folders) {
            const QDir dir(home.path());
            for (const char* name : {"scan", "work", "web"}) ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
            // The text in more is appended as it stands, after a line that is already ended, so it
            // has to bring its own line breaks.
            write_settings(home.path(), QStringLiteral("scan_folder_path = %1\nwork_folder_path = %2\n"
                                                       "web_folder_path = %3\nwww_dedicated_folder = 1\n")
                                                .arg(dir.filePath("scan"), dir.filePath("work"), dir.filePath("web")) +
                                            more);
        }
        // setup() runs after the settings file is written so that it can find it, and its answer
        // is in live_data before the controller and the window are built on that.
        live_data.is_first_run = config::setup();
        controller = std::make_unique<Controller>(live_data);
        window = std::make_unique<MainWindow>(*controller);
        window->activateWindow();
        // Qt delivers shortcuts only to an active window, so no test may begin before this one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        // The window was built on a reference to the controller, so it goes first. live_data is
        // declared before both and therefore outlives them even if the members are left to their
        // destructors.
        window.reset();
        controller->shutdown();
        controller.reset();
    }

    template <typename T>
    T* child(const char* name) const {
        // A wrong name and a wrong T look the same here: both give null. The message carries the
        // name, because the failure is reported at this line and not at the caller's.
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QString status_text(const char* name) const { return child<QLabel>(name)->text(); }
    const SessionLogModel& log() const {
        // The cast gives null if the list view is ever put behind another model, such as a proxy.
        return *qobject_cast<const SessionLogModel*>(child<QListView>("log")->model());
    }
    // Indexes of the log's lines, hidden ones included, that hold text (or are text, exactly).
    std::vector<int> log_lines_with(const QString& text, bool exactly = true) const {
        std::vector<int> found;
        for (int index = 0; index < log().line_count(); ++index)
            if (exactly ? log().line(index) == text : log().line(index).contains(text)) found.push_back(index);
        return found;
    }

    // The screen image of a new result, published as the post-process worker and the
    // controller do: the picture first, then the result it belongs to.
    void publish(std::shared_ptr<const QImage> picture) {
        live_data.set_post_processor_result_qimage(std::move(picture));
        // The small black result only completes the pair. Tests that use publish() look at the
        // size or colour of the picture, so the two need not match.
        live_data.set_post_processor_result(std::make_shared<Image>(cv::Mat(4, 4, CV_16U, cv::Scalar(0))));
    }

    static void settle() {
        // Each pass handles events for at most 20 ms and returns early when none are left. This
        // drains what is queued, including events posted by earlier passes, but it does not wait
        // for work on other threads; for that use wait_until_idle() or a QTRY_ macro.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // A button's shortcut clicks it after a short animation. The offscreen platform does not
    // give the activation back to the window after a message box, as a window manager does.
    void press(Qt::Key key) {
        window->activateWindow();
        // A failed ASSERT_ returns from this helper only; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key);
        // Qt holds a button down for about 100 ms when its shortcut is used and clicks on release,
        // so 250 ms leaves room for the click to happen before the events are settled.
        QTest::qWait(250);
        settle();
    }

    const std::vector<SeenBox>& boxes() const { return answerer->boxes; }

    TempHome home;
    std::unique_ptr<ModalAnswerer> answerer;
    // Called with every other modal dialog after its class name is noted in dialogs; it must
    // close the dialog unless the dialog closes by itself.
    std::function<void(QDialog*)> on_dialog = [](QDialog* dialog) { dialog->reject(); };
    QStringList dialogs;
    DynamicData live_data;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MainWindow> window;
};

// The rows form one sequence: each starts from the state the previous one left, so they cannot be
// reordered. The third row shows that the start button also resumes a paused session.
TEST_F(MainWindowTest, SessionStateDrivesTheControls) {
    const struct {
        const char* button;
        Session::Status status;
        // The stacking options are enabled only in the stopped row; a pause is not enough to
        // unlock them.
        bool start, pause, stop, stacking;
        const QString& scanner;
    } steps[] = {
        {"btn_session_start", Session::running, false, true, true, false, I18n::RUNNING_M()},
        {"btn_session_pause", Session::paused, true, false, true, false, I18n::STOPPED_M()},
        {"btn_session_start", Session::running, false, true, true, false, I18n::RUNNING_M()},
        {"btn_session_stop", Session::stopped, true, false, false, true, I18n::STOPPED_M()},
    };
    for (const auto& step : steps) {
        // mouseClick() on a disabled button does nothing, so a control wrongly disabled by one row
        // also shows up as a wrong status in the next.
        QTest::mouseClick(button(step.button), Qt::LeftButton);
        settle();
        SCOPED_TRACE(step.button);
        EXPECT_EQ(live_data.session.status(), step.status);
        EXPECT_EQ(button("btn_session_start")->isEnabled(), step.start);
        EXPECT_EQ(button("btn_session_pause")->isEnabled(), step.pause);
        EXPECT_EQ(button("btn_session_stop")->isEnabled(), step.stop);
        EXPECT_EQ(child<QCheckBox>("chk_align")->isEnabled(), step.stacking);
        EXPECT_EQ(child<QComboBox>("cb_stacking_mode")->isEnabled(), step.stacking);
        // Only the end of the text is compared, which leaves the words before the colon free.
        // While the session is paused the scanner reads as stopped.
        EXPECT_TRUE(status_text("lbl_statusbar_scanner_status").endsWith(QStringLiteral(" : ") + step.scanner));
    }
    EXPECT_TRUE(boxes().empty()) << "an empty stack stops without confirmation";
}

TEST_F(MainWindowTest, StackingModeListShowsLabelsAndHandsTheStackerAValue) {
    QComboBox* modes = child<QComboBox>("cb_stacking_mode");
    EXPECT_EQ(modes->currentText(), label_of(StackingMode::mean));
    // Sum is chosen first because mean is already current: a combo box signals only a real change,
    // so picking mean straight away would prove nothing. Entries are found by label, which keeps
    // the test independent of their order.
    modes->setCurrentIndex(modes->findText(label_of(StackingMode::sum)));
    EXPECT_EQ(controller->get_stacking_mode(), StackingMode::sum);
    modes->setCurrentIndex(modes->findText(label_of(StackingMode::mean)));
    EXPECT_EQ(controller->get_stacking_mode(), StackingMode::mean);
}

TEST_F(MainWindowTest, ResumeKeepsTheLogAndTheImageButANewSessionClearsThem) {
    // The scene lists its items topmost first, so this reads the picture on top. The scene is
    // asked again at each call because the item may have been replaced. The width tells the
    // pictures apart: 64 is the one published here, 512 the background.
    const auto first_item_pixmap_width = [this] {
        return qgraphicsitem_cast<QGraphicsPixmapItem*>(child<ImageView>("image_view")->scene()->items().first())
            ->pixmap()
            .width();
    };
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    QTest::mouseClick(button("btn_session_pause"), Qt::LeftButton);
    settle();
    window->on_message(QStringLiteral("a line of this session"), MessageHub::Level::info);
    auto image = std::make_shared<QImage>(64, 32, QImage::Format_RGB32);
    image->fill(Qt::darkCyan);
    publish(image);
    EXPECT_EQ(first_item_pixmap_width(), 64);

    // Start after a pause resumes the same session, so both the log line and the picture must
    // survive.
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(log_lines_with(QStringLiteral("a line of this session")).empty());
    EXPECT_EQ(first_item_pixmap_width(), 64);

    // A stop has to come in between: only a start from the stopped state counts as a new session
    // and clears the log and the picture.
    QTest::mouseClick(button("btn_session_stop"), Qt::LeftButton);
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(log_lines_with(QStringLiteral("a line of this session")).empty());
    EXPECT_EQ(first_item_pixmap_width(), 512) << "the background picture is back";
}

TEST_F(MainWindowTest, RefreshTexts) {
    // The texts of an idle window come first, as the later checks depend on seeing them change.
    // The English literals rely on the settings file naming no language.
    EXPECT_EQ(child<QLabel>("lbl_stack_exposure")->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(status_text("lbl_statusbar_stack_exposure"), QStringLiteral("Total stack exp. time: 0:00:00"));
    EXPECT_EQ(status_text("lbl_statusbar_frame_total_proc"), QStringLiteral("Total frame proc. time:    0.0 s"));
    EXPECT_EQ(status_text("lbl_statusbar_web_server_status"),
              I18n::WEB_SERVER() + QStringLiteral(" : ") + I18n::STOPPED_M());
    EXPECT_EQ(status_text("lbl_statusbar_session_status"), I18n::SESSION() + QLatin1Char(' ') + I18n::STOPPED_F());
    EXPECT_EQ(status_text("lbl_statusbar_current_profile"), I18n::PROFILE() + QStringLiteral(" : ") + I18n::VISUAL());

    // Each figure shows as soon as it changes, without a refresh of the whole window.
    live_data.set_total_exposure_time(90061);
    EXPECT_EQ(child<QLabel>("lbl_stack_exposure")->text(), QStringLiteral("1 day, 1:01:01"));
    live_data.set_last_timing(12.34);
    // The time is rounded to one decimal and padded on the left: "  12.3" and "   0.0" are both
    // six characters wide, which keeps the text from shifting as the figure grows.
    EXPECT_EQ(status_text("lbl_statusbar_frame_total_proc"), QStringLiteral("Total frame proc. time:   12.3 s"));
    live_data.set_stack_size(7);
    EXPECT_EQ(child<QLabel>("lbl_stack_size")->text(), QStringLiteral("7"));
    EXPECT_EQ(status_text("lbl_statusbar_stack_size"), I18n::STACK_SIZE() + QStringLiteral(" : 7"));
    live_data.set_busy(DynamicData::Worker::stacker, true);
    EXPECT_EQ(child<QLabel>("lbl_stacker_status")->text(), I18n::WORKER_STATUS_BUSY());
    // Workers are shown separately: a busy stacker must leave the saver's label alone.
    EXPECT_EQ(child<QLabel>("lbl_saver_status")->text(), QStringLiteral("-"));
    live_data.set_busy(DynamicData::Worker::stacker, false);
    EXPECT_EQ(child<QLabel>("lbl_stacker_status")->text(), QStringLiteral("-"));
}

// Follows the new-warnings flag through its whole cycle: raised by a warning, shown by the
// indicators, cleared by the acknowledgement, left alone by an info message and raised again by an
// error.
TEST_F(MainWindowTest, WarningsRaiseTheIssueIndicatorsUntilAcknowledged) {
    EXPECT_FALSE(action("action_ack_issues")->isEnabled());
    MESSAGE_HUB.dispatch_warning("nightloom.test", "Something odd");
    settle();
    EXPECT_TRUE(live_data.has_new_warnings());
    EXPECT_TRUE(action("action_ack_issues")->isEnabled());
    EXPECT_TRUE(button("btn_issues_ack")->isEnabled());
    // The acknowledge button carries an icon only while there is something to acknowledge.
    EXPECT_FALSE(button("btn_issues_ack")->icon().isNull());
    // The issues button stands in for the log: it appears only when there are issues and the log
    // panel is hidden. isVisibleTo() asks about the button relative to the window, so the answer
    // does not depend on the window itself being on screen.
    EXPECT_FALSE(button("btn_issues")->isVisibleTo(window.get())) << "the log is visible";
    child<QDockWidget>("log_dock")->hide();
    EXPECT_TRUE(button("btn_issues")->isVisibleTo(window.get()));

    QTest::mouseClick(button("btn_issues"), Qt::LeftButton);
    EXPECT_TRUE(child<QDockWidget>("log_dock")->isVisible());
    QTest::mouseClick(button("btn_issues_ack"), Qt::LeftButton);
    EXPECT_FALSE(live_data.has_new_warnings());
    EXPECT_FALSE(action("action_ack_issues")->isEnabled());
    EXPECT_TRUE(button("btn_issues_ack")->icon().isNull());

    // The level decides, not the words of a translated line that may quote anything.
    MESSAGE_HUB.dispatch_info("nightloom.test", "{} opened", {QStringLiteral("WARNING_ERROR.fits")});
    settle();
    EXPECT_FALSE(live_data.has_new_warnings());
    MESSAGE_HUB.dispatch_error("nightloom.test", "Broken");
    settle();
    EXPECT_TRUE(live_data.has_new_warnings());
    EXPECT_TRUE(button("btn_issues_ack")->isEnabled());
}

TEST_F(MainWindowTest, IssuesOnlyFilterKeepsWarningsAndErrorsWhateverTheirWords) {
    using Level = MessageHub::Level;
    // at(0) throws if the line is not in the log, so a lost line fails the test and cannot pass
    // for a hidden one. The lookup is by exact text, which is why the four texts differ.
    const auto hidden = [this](const QString& text) { return log().is_hidden(log_lines_with(text).at(0)); };
    const QString info = QStringLiteral("t INFO frame stacked");
    // The words are chosen to mislead a filter that reads them: this warning contains
    // "information", and the error further down contains "INFO".
    const QString warning = QStringLiteral("t AVERTISSEMENT : plus d'information");
    window->on_message(info, Level::info);
    window->on_message(warning, Level::warning);
    // The filter is switched on with lines already in the log, so it has to work on those as well
    // as on the ones that arrive later.
    QTest::mouseClick(button("btn_issues_only"), Qt::LeftButton);
    EXPECT_TRUE(hidden(info));
    EXPECT_FALSE(hidden(warning));

    const QString arriving_error = QStringLiteral("t ERREUR : INFO illisible");
    const QString arriving_info = QStringLiteral("t another frame");
    window->on_message(arriving_error, Level::error);
    window->on_message(arriving_info, Level::info);
    EXPECT_FALSE(hidden(arriving_error));
    EXPECT_TRUE(hidden(arriving_info));

    // The second click switches the filter off, and the hidden lines must come back: they were
    // kept in the model all along.
    QTest::mouseClick(button("btn_issues_only"), Qt::LeftButton);
    for (const QString& text : {info, warning, arriving_error, arriving_info})
        EXPECT_FALSE(hidden(text)) << qPrintable(text);
}

// One key serves a pair of buttons: R reaches start or pause, and W starts or stops the server,
// whichever of the two is enabled at that moment.
TEST_F(MainWindowTest, ShortcutsTogglePairedButtons) {
    press(Qt::Key_R);
    EXPECT_TRUE(live_data.session.is_running());
    press(Qt::Key_R);
    EXPECT_TRUE(live_data.session.is_paused());
    press(Qt::Key_R);
    EXPECT_TRUE(live_data.session.is_running());
    press(Qt::Key_X);
    EXPECT_TRUE(live_data.session.is_stopped());

    // In this network namespace the server can only run on the loopback address: it starts
    // with a warning box.
    press(Qt::Key_W);
    ASSERT_TRUE(live_data.web_server_is_running());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, QStringLiteral("Warning : Web server access is limited"));
    // The link is compared with its markup, since the label in the panel and the one in the status
    // bar have to show the same clickable address.
    const QString link =
        QStringLiteral("<a href=\"http://127.0.0.1:8000\" style=\"color: #CC0000\">http://127.0.0.1:8000</a>");
    EXPECT_EQ(child<QLabel>("lbl_web_server_status_main")->text(), I18n::RUNNING_M() + QStringLiteral(" : ") + link);
    EXPECT_TRUE(status_text("lbl_statusbar_web_server_status").endsWith(link));
    EXPECT_TRUE(action("action_qrcode")->isEnabled());
    press(Qt::Key_W);
    // The stop goes on after the key press has returned, so the flag is polled for up to 10 s
    // before the QR code action is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!live_data.web_server_is_running(), 10000);
    EXPECT_FALSE(action("action_qrcode")->isEnabled());

    // Menu shortcuts.
    press(Qt::Key_Y);
    // One zoom step multiplies the scale by 1.1, starting from the unscaled view; the tolerance
    // only covers floating-point rounding.
    EXPECT_NEAR(child<ImageView>("image_view")->transform().m11(), 1.1, 1e-12);
    press(Qt::Key_G);
    EXPECT_TRUE(child<ImageView>("image_view")->transform().isIdentity());

    // Hidden main controls: their buttons' shortcuts do nothing, the menus' still work.
    press(Qt::Key_C);
    // The precondition for what follows: with the panel still visible, R would start the session
    // and the next check would fail for the wrong reason.
    ASSERT_FALSE(child<QDockWidget>("session_dock")->isVisible());
    press(Qt::Key_R);
    EXPECT_TRUE(live_data.session.is_stopped());
    press(Qt::Key_C);
    EXPECT_TRUE(child<QDockWidget>("session_dock")->isVisible());
}

TEST_F(MainWindowTest, SessionSavingAndServerCommandsWorkFromTheirMenuKeysInEveryView) {
    const auto press_with_control = [this](Qt::Key key) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // No wait for an animation is needed here, unlike in press(): these keys belong to menu
        // actions, which trigger at once.
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
        settle();
    };
    // One menu action stands for two buttons, so it must be enabled exactly when at least one of
    // the pair is. The stop action has a single counterpart.
    const auto twins_follow_their_buttons = [this] {
        EXPECT_EQ(action("action_session_stop")->isEnabled(), button("btn_session_stop")->isEnabled());
        EXPECT_EQ(action("action_session_start_pause")->isEnabled(),
                  button("btn_session_start")->isEnabled() || button("btn_session_pause")->isEnabled());
        EXPECT_EQ(action("action_web_server")->isEnabled(),
                  button("btn_web_start")->isEnabled() || button("btn_web_stop")->isEnabled());
    };
    const struct {
        const char* view;
        // Key_unknown marks the view that needs no key because it is the one the window opens
        // with.
        Qt::Key key;  // what turns the view on, and off again
    } views[] = {{"every panel", Qt::Key_unknown}, {"image only", Qt::Key_I}, {"controls hidden", Qt::Key_C}};
    // Each round ends as it began, with the session stopped, the server stopped and the view
    // switched back, so the same checks hold for every view.
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        if (v.key != Qt::Key_unknown) press(v.key);
        // The text names what the action would do next, so it changes with the state: start or
        // resume while stopped, pause while running.
        EXPECT_EQ(action("action_session_start_pause")->text(), QStringLiteral("Start / Resume session"));
        press_with_control(Qt::Key_R);
        EXPECT_TRUE(live_data.session.is_running());
        EXPECT_EQ(action("action_session_start_pause")->text(), QStringLiteral("Pause session"));
        twins_follow_their_buttons();
        press_with_control(Qt::Key_R);
        EXPECT_TRUE(live_data.session.is_paused());
        action("action_session_start_pause")->trigger();
        settle();
        EXPECT_TRUE(live_data.session.is_running()) << "resumed from the menu";
        press_with_control(Qt::Key_X);
        EXPECT_TRUE(live_data.session.is_stopped());
        twins_follow_their_buttons();

        press_with_control(Qt::Key_W);
        ASSERT_TRUE(live_data.web_server_is_running());
        EXPECT_EQ(action("action_web_server")->text(), QStringLiteral("Stop image server"));
        twins_follow_their_buttons();
        press_with_control(Qt::Key_W);
        // The server must really be down before the next round, which would otherwise ask it to
        // start while it is still stopping.
        QTRY_VERIFY_WITH_TIMEOUT(!live_data.web_server_is_running(), 10000);
        twins_follow_their_buttons();
        if (v.key != Qt::Key_unknown) press(v.key);
    }
    // Three views with one server start each make three boxes. The log panel being hidden in one
    // of them does not change that.
    EXPECT_EQ(boxes().size(), 3u) << "each server start on loopback warns once";

    // A new session forgets the previous result: this one is published after the last start.
    publish(std::make_shared<QImage>(4, 4, QImage::Format_RGB32));
    press(Qt::Key_I);
    press_with_control(Qt::Key_S);
    // The save is handed to a worker, so the folder can be listed only once the controller reports
    // that it is idle.
    ASSERT_TRUE(controller->wait_until_idle(5000));
    EXPECT_FALSE(QDir(home.file(QStringLiteral("work"))).entryList({QStringLiteral("stack_image-*")}).isEmpty());
}

// Covers the time between asking for a stop and the server being down: the flag still says
// running, the label says stopping, and both buttons are disabled so that neither a start nor a
// second stop can get in.
TEST_F(MainWindowTest, StoppingTheServerLeavesTheWindowFreeWhileBrowsersAreToldToGo) {
    QTest::mouseClick(button("btn_web_start"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(live_data.web_server_is_running());
    QTest::mouseClick(button("btn_web_stop"), Qt::LeftButton);
    // The click has returned while the server still gives the browsers their time.
    EXPECT_TRUE(live_data.web_server_is_running());
    EXPECT_EQ(child<QLabel>("lbl_web_server_status_main")->text(), I18n::STOPPING());
    EXPECT_FALSE(button("btn_web_start")->isEnabled());
    EXPECT_FALSE(button("btn_web_stop")->isEnabled());
    EXPECT_FALSE(action("action_qrcode")->isEnabled());
    window->update_display();  // a refresh meanwhile changes none of it
    EXPECT_EQ(child<QLabel>("lbl_web_server_status_main")->text(), I18n::STOPPING());
    EXPECT_FALSE(button("btn_web_stop")->isEnabled());
    // Its keys meanwhile say why nothing happens, and start nothing.
    press(Qt::Key_W);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    settle();
    // Two keys were pressed, the button's and the menu's, and each leaves its own line in the log.
    EXPECT_EQ(log_lines_with(QStringLiteral("still stopping"), false).size(), 2u);
    EXPECT_EQ(child<QLabel>("lbl_web_server_status_main")->text(), I18n::STOPPING());

    QTRY_VERIFY_WITH_TIMEOUT(!live_data.web_server_is_running(), 10000);
    EXPECT_EQ(child<QLabel>("lbl_web_server_status_main")->text(), I18n::STOPPED_M());
    EXPECT_TRUE(button("btn_web_start")->isEnabled());
    // Exactly one line: the refused keys must not have queued a further stop that would report
    // again.
    EXPECT_EQ(log_lines_with(QStringLiteral("Web server stopped"), false).size(), 1u);

    // Started again at once after a stop, and stopped while a stop is under way.
    QTest::mouseClick(button("btn_web_start"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(live_data.web_server_is_running());
    // The background stop is overtaken by the blocking one. When stop_www() returns, the server
    // must be down and no stop may be left pending, so the flags are checked at once, before any
    // event is processed.
    controller->stop_www_in_background();
    controller->stop_www();
    EXPECT_FALSE(live_data.web_server_is_running());
    EXPECT_FALSE(controller->is_www_stopping());
    settle();
    // The count includes the line from the first stop. Two calls for the same stop add one line,
    // not two.
    EXPECT_EQ(log_lines_with(QStringLiteral("Web server stopped"), false).size(), 2u);
}

TEST_F(MainWindowTest, ShowLastFrameShowsTheNewestFrameAndSaysSoUntilTurnedOff) {
    auto* view = child<ImageView>("image_view");
    const auto shown_colour = [view] {
        // The test pictures are of a single colour, so one corner pixel is enough to tell which of
        // them is shown.
        return static_cast<QGraphicsPixmapItem*>(view->scene()->items().first())->pixmap().toImage().pixelColor(0, 0);
    };
    const auto picture = [](QColor colour) {
        auto image = std::make_shared<QImage>(64, 48, QImage::Format_RGB32);
        image->fill(colour);
        return image;
    };
    // The stack's picture is published first, so that there is something to fall back on while no
    // frame has arrived.
    publish(picture(Qt::darkCyan));
    ASSERT_EQ(shown_colour(), QColor(Qt::darkCyan));
    EXPECT_EQ(view->caption(), QString());

    press(Qt::Key_V);
    ASSERT_TRUE(controller->is_showing_last_frame());
    EXPECT_EQ(shown_colour(), QColor(Qt::darkCyan)) << "no frame yet: the stack, and the caption says so";
    EXPECT_FALSE(view->caption().isEmpty());
    // The frame is expected on screen as soon as it is set, without a refresh and without a new
    // stack result.
    live_data.set_last_frame_qimage(picture(Qt::darkYellow));
    EXPECT_EQ(shown_colour(), QColor(Qt::darkYellow));
    EXPECT_TRUE(view->caption().contains(QStringLiteral("not the stack"))) << qPrintable(view->caption());

    action("action_show_last_frame")->trigger();
    EXPECT_FALSE(controller->is_showing_last_frame());
    // The stack's picture must have been kept in the meantime: nothing is published again before
    // this check.
    EXPECT_EQ(shown_colour(), QColor(Qt::darkCyan));
    EXPECT_EQ(view->caption(), QString());
}

TEST_F(MainWindowTest, FramesPanelShowsTheLogAndDropFollowsTheController) {
    FrameReport report;
    report.frame = QStringLiteral("m42_001.fits");
    report.verdict = FrameVerdict::reference;
    report.quality.fwhm = 2.5;
    live_data.add_frame_report(report);
    // The table is checked after an explicit refresh, so this test does not claim that a report
    // shows by itself.
    window->update_display();
    auto* table = child<QTableView>("frame_table");
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, FrameTableModel::FRAME).data().toString(), report.frame);
    // Compared with the controller's answer and not with a fixed value: the button must follow it,
    // whatever it is for a report added without any stacking.
    EXPECT_EQ(button("btn_drop_last_frame")->isEnabled(), controller->can_drop_last_frame());
    EXPECT_TRUE(child<QDockWidget>("frames_dock")->isVisible());
}

TEST_F(MainWindowTest, FirstPictureOfEachSessionIsFittedThenTheUserZoomIsKept) {
    auto* view = child<ImageView>("image_view");
    // A known window size makes the fit predictable: a picture 2072 wide in a view at most 1000
    // wide needs a scale of no more than about 0.48, well under the 1.0 checked below.
    window->resize(1000, 700);
    settle();
    const auto publish_sized = [this](int width, int height) {
        auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
        image->fill(Qt::darkCyan);
        publish(image);
        settle();
    };
    const auto picture_fits = [view] {
        const QRect shown = view->mapFromScene(view->scene()->itemsBoundingRect()).boundingRect();
        // The picture's outline is mapped to viewport pixels, and mapping to whole pixels can push
        // an edge out by one, hence the margin of one pixel on each side.
        return view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown);
    };
    // The second round matters most: after the user has zoomed in during the first session, the
    // next session's first picture must be fitted again.
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
        settle();
        publish_sized(2072, 1411);
        EXPECT_LT(view->transform().m11(), 1.0);
        EXPECT_TRUE(picture_fits());
        view->zoom_in();
        const QTransform chosen = view->transform();
        // A picture of the same size is published, so only a second fit could change the
        // transform.
        publish_sized(2072, 1411);
        EXPECT_EQ(view->transform(), chosen) << "the user's zoom stays for the session's next pictures";
        QTest::mouseClick(button("btn_session_stop"), Qt::LeftButton);
        settle();
    }
}

TEST_F(MainWindowTest, ANewSessionShowsAndSavesNothingOfThePreviousOne) {
    // Any pixel that differs from the plain background 0x222222 counts as a drawn histogram. The
    // conversion to RGB32 makes every pixel opaque, so that the colours compare equal when they
    // look equal.
    const auto histogram_drawn = [this] {
        const QImage shot =
            child<HistogramView>("histogram_view")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) != QColor(0x22, 0x22, 0x22)) return true;
        return false;
    };
    // What the previous session left, and the window showed: its result, screen image and histogram.
    live_data.set_post_processor_result_qimage(std::make_shared<QImage>(16, 16, QImage::Format_RGB32));
    auto histograms = std::make_shared<HistogramContainer>();
    // Every bin is at the global maximum, so the curve cannot be missed among the pixels.
    histograms->add_histogram(std::vector<int>(512, 1000));
    histograms->global_maximum = 1000;
    live_data.set_histogram_container(histograms);
    live_data.set_post_processor_result(std::make_shared<Image>(cv::Mat(16, 16, CV_16U, cv::Scalar(30000))));
    // Without this check the test would also pass if the histogram were not drawn at all.
    ASSERT_TRUE(histogram_drawn());
    // Stopping now asks for a final picture. Since this session stacks nothing, any file written
    // could only come from the previous one.
    config::set_save_on_stop(true);

    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    EXPECT_EQ(live_data.post_processor_result(), nullptr);
    EXPECT_EQ(live_data.post_processor_result_qimage(), nullptr);
    EXPECT_EQ(live_data.histogram_container(), nullptr);
    EXPECT_FALSE(histogram_drawn());

    QTest::mouseClick(button("btn_session_stop"), Qt::LeftButton);
    settle();
    // A save might still be under way in a worker, and an empty folder proves nothing until that
    // is over.
    ASSERT_TRUE(controller->wait_until_idle(5000));
    EXPECT_TRUE(QDir(home.file(QStringLiteral("work"))).entryList({QStringLiteral("stack_image_final-*")}).isEmpty());
}

TEST_F(MainWindowTest, LogAndExposureUseAFixedPitchFontWhateverIsInstalled) {
    const QFont log_font = child<QListView>("log")->font();
    // QFontInfo describes the font that was really found on this machine, while QFont would only
    // repeat what was asked for. The family is printed because a failure depends on what is
    // installed.
    EXPECT_TRUE(QFontInfo(log_font).fixedPitch()) << qPrintable(QFontInfo(log_font).family());
    const QFont exposure = child<QLabel>("lbl_stack_exposure")->font();
    EXPECT_TRUE(QFontInfo(exposure).fixedPitch()) << qPrintable(QFontInfo(exposure).family());
}

TEST_F(MainWindowTest, BusyPortGivesOneErrorLineAndOneBox) {
    QTcpServer squatter;
    // The port is taken on all addresses, so the server cannot get it on loopback either. The
    // socket stays open until the end of the test.
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 8000));
    QTest::mouseClick(button("btn_web_start"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(live_data.web_server_is_running());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, QStringLiteral("Error : Could not start web server"));
    EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("Port 8000 is already in use.")));
    // The failure must be logged once, although it is also shown in a box. The start button stays
    // enabled for another try.
    EXPECT_EQ(log_lines_with(QStringLiteral("Could not start web server. Port 8000 is already in use."), false).size(),
              1u);
    EXPECT_TRUE(button("btn_web_start")->isEnabled());
}

TEST_F(MainWindowTest, ThresholdSliderClampsTheStoredValue) {
    // The values show a range of 5 to 60: 100 comes down to 60, 3 goes up to 5, and 40 lies inside
    // and stays.
    const struct { int stored, shown; } cases[] = {{100, 60}, {3, 5}, {40, 40}};
    for (const auto& c : cases) {
        config::set_minimum_match_count(c.stored);
        window->update_display();
        EXPECT_EQ(child<QSlider>("sld_align_threshold")->value(), c.shown) << c.stored;
        EXPECT_EQ(child<QLabel>("lbl_align_threshold")->text(), QString::number(c.shown)) << c.stored;
        // The clamped value is written back, so the slider, its label and the configuration cannot
        // disagree after a refresh.
        EXPECT_EQ(config::get_minimum_match_count(), c.shown) << c.stored;
    }
}

TEST_F(MainWindowTest, ProcessingGroupActivationResetAndReload) {
    // A reference to the live parameters, so each later check sees the present values without
    // fetching them again.
    const Levels::Parameters& levels = controller->adjustable_stages().levels->parameters();
    auto* white = child<Slider>("sld_white");
    auto* active = child<QCheckBox>("chk_levels_active");
    white->setValue(128);
    active->click();
    EXPECT_FALSE(levels.active->flag());
    // The slider has 8-bit steps and the parameter a 16-bit range. The factor 257 maps 255 to
    // 65535 exactly, and 128 to 32896.
    EXPECT_EQ(levels.white->number(), 128.0 * 257) << "the click also applies pending moves";
    for (const char* name : {"sld_black", "sld_midtones", "sld_white"}) EXPECT_FALSE(child<Slider>(name)->isEnabled());
    for (const char* name : {"btn_levels_reset", "btn_levels_reload", "btn_levels_apply"})
        EXPECT_FALSE(button(name)->isEnabled());
    // The check box has to stay enabled when its group is off, or the group could not be switched
    // on again.
    EXPECT_TRUE(active->isEnabled());
    active->click();
    EXPECT_TRUE(levels.active->flag());
    EXPECT_TRUE(white->isEnabled());

    // Reset moves the sliders only and leaves the parameters for a later apply. That is why reload
    // can still bring back 128 afterwards: it copies the parameters to the sliders.
    QTest::mouseClick(button("btn_levels_reset"), Qt::LeftButton);
    EXPECT_EQ(child<Slider>("sld_black")->value(), 0);
    EXPECT_EQ(child<Slider>("sld_midtones")->value(), 127);
    EXPECT_EQ(white->value(), 255);
    EXPECT_EQ(levels.white->number(), 128.0 * 257) << "reset applies nothing";
    QTest::mouseClick(button("btn_levels_reload"), Qt::LeftButton);
    EXPECT_EQ(white->value(), 128);

    // The slider is moved off its default first, so that the 45 can only come from the reset.
    child<Slider>("sld_stretch_strength")->setValue(200);
    QTest::mouseClick(button("btn_stretch_reset"), Qt::LeftButton);
    EXPECT_EQ(child<Slider>("sld_stretch_strength")->value(), 45);
    for (const char* name : {"sld_rgb_r", "sld_rgb_g", "sld_rgb_b", "sld_rgb_saturation"})
        EXPECT_EQ(child<Slider>(name)->value(), 127) << name;
}

TEST_F(MainWindowTest, ImageOnlyModeRemembersThePanels) {
    auto* processing = child<QDockWidget>("processing_dock");
    auto* session = child<QDockWidget>("session_dock");
    auto* log_dock = child<QDockWidget>("log_dock");
    auto* frames = child<QDockWidget>("frames_dock");
    // One panel is hidden beforehand. Leaving the mode must bring back what was visible before it,
    // not simply every panel.
    action("action_show_processing_panel")->trigger();
    ASSERT_FALSE(processing->isVisible());

    action("action_image_only")->trigger();
    EXPECT_FALSE(session->isVisible());
    EXPECT_FALSE(log_dock->isVisible());
    EXPECT_FALSE(frames->isVisible());
    action("action_image_only")->trigger();
    EXPECT_TRUE(session->isVisible());
    EXPECT_TRUE(log_dock->isVisible());
    EXPECT_TRUE(frames->isVisible());
    EXPECT_FALSE(processing->isVisible());

    // Here the mode ends by another way: opening the log leaves it, and the panels it had hidden
    // stay hidden instead of coming back with the log.
    action("action_image_only")->trigger();
    press(Qt::Key_L);
    EXPECT_TRUE(log_dock->isVisible());
    EXPECT_FALSE(action("action_image_only")->isChecked()) << "showing a panel ends the mode";
    EXPECT_FALSE(session->isVisible());
    EXPECT_FALSE(processing->isVisible());
}

TEST_F(MainWindowTest, ClosingWithNothingPendingClosesAtOnce) {
    window->setGeometry(60, 120, 1500, 1000);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(dialogs.isEmpty());
    // The order is x, y, width, height. The position and the size are all different numbers, so a
    // swapped pair would show.
    EXPECT_EQ(config::get_window_geometry(), (std::array<int, 4>{60, 120, 1500, 1000}));
}

TEST_F(MainWindowTest, ClosingWaitsForPendingSaves) {
    // The flag alone stands for a save in progress; no file is written in this test.
    live_data.set_busy(DynamicData::Worker::saver, true);
    on_dialog = [this](QDialog*) {
        // The saver finishes: the dialog counts again and closes itself.
        live_data.set_busy(DynamicData::Worker::saver, false);
        // The dialog is not rejected here. It has to notice by itself that nothing is pending, and
        // this notification is what makes it look again.
        controller->_notify_model_observers();
    };
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("nightloom::SaveWaitDialog")});
}

class MainWindowWithoutAnnotationsTest : public MainWindowTest {
protected:
    // The setting has to be in the file before start() runs, since the point is how the window
    // looks when it opens.
    void SetUp() override { start(true, Qt::Key_Enter, QStringLiteral("show_annotations = 0\n")); }
};

TEST_F(MainWindowWithoutAnnotationsTest, TheWindowOpensWithTheAnnotationsAsTheyWereLeft) {
    EXPECT_FALSE(action("action_show_annotations")->isChecked());
    // A single trigger turns the annotations on, which also shows that the action really began as
    // off; the choice is in the configuration at once, without closing the window.
    action("action_show_annotations")->trigger();
    EXPECT_TRUE(config::get_show_annotations());
}

TEST_F(MainWindowTest, DecliningTheStopKeepsTheWindowAndTheSessionButSavesTheSettings) {
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    // A stack that is not empty is what makes the stop ask; with nothing stacked the session ends
    // without a question.
    live_data.set_stack_size(3);
    window->setGeometry(60, 120, 1500, 1000);
    action("action_night_mode")->setChecked(true);
    // The default on_dialog rejects the question, so close() returns false and the window stays.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("nightloom::SessionStopDialog")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(live_data.session.is_running());
    // The file itself is read, not the configuration in memory: the settings must be on disk even
    // though the close was declined.
    QFile saved(home.file(QStringLiteral(".nightloom.cfg")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("window_geometry = 60,120,1500,1000")) << text.constData();
    EXPECT_TRUE(text.contains("night_mode = 1")) << text.constData();
}

TEST_F(MainWindowTest, TerminationStopsWithoutAskingAndWritesTheFinalSave) {
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    // The non-empty stack would normally bring up the question, which makes its absence below
    // meaningful.
    live_data.set_stack_size(3);
    // The final save needs a result to write, so one is put in place without running any stacking.
    auto result = std::make_shared<Image>(cv::Mat(16, 16, CV_16U, cv::Scalar(30000)));
    live_data.set_post_processor_result(result);
    // The wait dialog closes by itself once the final save is written.
    on_dialog = [](QDialog* dialog) {
        // Rejecting the wait dialog could cut the save short, so it is left to close by itself.
        // Other dialogs are still rejected, so that an unexpected one cannot block the test.
        if (!QString::fromLatin1(dialog->metaObject()->className()).endsWith(QLatin1String("SaveWaitDialog")))
            dialog->reject();
    };
    window->close_without_confirmation();
    EXPECT_FALSE(dialogs.contains(QStringLiteral("nightloom::SessionStopDialog")));
    EXPECT_TRUE(live_data.session.is_stopped());
    const QDir work(home.file(QStringLiteral("work")));
    // The comparison is retried for up to 10 s, because the picture may reach the folder after the
    // window has closed.
    QTRY_COMPARE_WITH_TIMEOUT(work.entryList({QStringLiteral("stack_image_final-*.jpg")}).size(), 1, 10000);
}

// Where a dialog stood when it was shown: its page and the field with the focus.
QString page_and_focus(QDialog* dialog) {
    const auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    // focusWidget() remembers the child that was given the focus even if the dialog is not the
    // active window. Without one, the text ends after the page name and a space.
    const QWidget* focused = dialog->focusWidget();
    return tabs->currentWidget()->objectName() + QLatin1Char(' ') + (focused ? focused->objectName() : QString());
}

// "Fix it?" opens the preferences on the field of exactly the folder that failed.
TEST_F(MainWindowTest, FixingAFolderOpensThePreferencesOnItsField) {
    const struct {
        const char* missing;
        const char* page_and_field;
    } cases[] = {
        {"scan", "foldersTab ln_scan_folder_path"},
        {"work", "foldersTab ln_work_folder_path"},
        {"web", "foldersTab ln_web_folder_path"},
    };
    // Filled while the dialog is open, because its page and focus can no longer be asked for once
    // it is gone.
    QStringList seen;
    on_dialog = [&seen](QDialog* dialog) {
        seen << page_and_focus(dialog);
        dialog->reject();
    };
    for (const auto& c : cases) {
        const QString folder = home.file(QLatin1String(c.missing));
        // Only one folder is gone in each round, and it is made again at the end; otherwise the
        // next round could stop at the folder of the previous one.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        seen.clear();
        QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
        settle();
        // Comparing the whole list also checks that the preferences opened exactly once.
        EXPECT_EQ(seen, QStringList{QLatin1String(c.page_and_field)}) << c.missing;
        EXPECT_TRUE(live_data.session.is_stopped());
        ASSERT_TRUE(QDir().mkpath(folder));
    }
}

class FirstRunTest : public MainWindowTest {
protected:
    // Escape: No on the folder question.
    void SetUp() override {
        // Installed before start(), since the preferences open during it. The page, the focus and
        // the fields must be read here, before the dialog is rejected.
        on_dialog = [this](QDialog* dialog) {
            first_page = page_and_focus(dialog);
            // Both folders of a first night on the one page.
            const QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("foldersTab"));
            for (const char* field : {"ln_scan_folder_path", "ln_work_folder_path"})
                EXPECT_NE(page->findChild<QLineEdit*>(QLatin1String(field)), nullptr) << field;
            dialog->reject();
        };
        start(false, Qt::Key_Escape);
        // Back to plain rejecting, so that a later dialog cannot overwrite first_page.
        on_dialog = [](QDialog* dialog) { dialog->reject(); };
    }
    QString first_page;
};

// The welcome came before the window (it may start the demonstration instead).
TEST_F(FirstRunTest, PreferencesFirstAndAUsableWindowAfterCancel) {
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("nightloom::PreferencesDialog")});
    EXPECT_EQ(first_page, QStringLiteral("foldersTab ln_scan_folder_path"));
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    // Cancelling left the folders unset, so the start now asks about them. Escape answers No, and
    // the session stays stopped with its start button ready for another try.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains(QStringLiteral("Do you want to fix the issue in Nightloom preferences ?")));
    EXPECT_TRUE(live_data.session.is_stopped());
    EXPECT_TRUE(button("btn_session_start")->isEnabled());
}

class FirstRunFixedTest : public MainWindowTest {
protected:
    // Enter: Yes on the folder question.
    void SetUp() override { start(false, Qt::Key_Enter); }
};

TEST_F(FirstRunFixedTest, FoldersFixedInThePreferencesStartTheSessionWithALogLineNotABox) {
    // Plays the user who repairs both folders in one visit: they are created, entered in their
    // fields and accepted. Entering only one would leave the other to fail.
    on_dialog = [this](QDialog* dialog) {
        const QDir dir(home.path());
        for (const char* name : {"scan", "work"}) {
            ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
            // The name completes the field's object name: "scan" gives "ln_scan_folder_path".
            dialog->findChild<QLineEdit*>(QStringLiteral("ln_%1_folder_path").arg(QLatin1String(name)))
                ->setText(dir.filePath(QLatin1String(name)));
        }
        dialog->accept();
    };
    QTest::mouseClick(button("btn_session_start"), Qt::LeftButton);
    settle();
    // The single box is the question about the folder. The success that follows must not open a
    // second one, only add a line to the log.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains(QStringLiteral("Do you want to fix the issue in Nightloom preferences ?")));
    EXPECT_TRUE(live_data.session.is_running());
    EXPECT_FALSE(log_lines_with(QStringLiteral("Session successfully started after retry"), false).empty());
    on_dialog = [](QDialog* dialog) { dialog->reject(); };
}

}  // namespace

// Commands go straight to the remote control, without the web server. An accepted one has to act
// like the matching control in the window, and one whose control is disabled has to be refused and
// change nothing.
TEST_F(MainWindowTest, APhonesCommandsWorkTheWindowsOwnControlsAndWhatTheyRefuseIsRefused) {
    RemoteControl& remote = controller->remote_control();
    const auto accepted = [&](RemoteCommandKind kind, std::optional<double> value = std::nullopt) {
        const JsonMembers answer = remote.carry_out({kind, value});
        settle();
        // The first member of the answer holds the verdict, so this relies on its position and not
        // on its name.
        return answer.front().second.toBool();
    };
    auto* strength = child<Slider>("sld_stretch_strength");
    // A function and not a stored number, so that each check reads the parameter as it is then.
    const auto parameter = [&] { return controller->adjustable_stages().autostretch->parameters().strength->number(); };

    EXPECT_TRUE(accepted(RemoteCommandKind::start));
    EXPECT_TRUE(live_data.session.is_running());
    EXPECT_FALSE(button("btn_session_start")->isEnabled());
    EXPECT_FALSE(accepted(RemoteCommandKind::start)) << "the window's start is disabled while it runs";
    EXPECT_FALSE(accepted(RemoteCommandKind::drop_last_frame)) << "nothing stacked";
    EXPECT_FALSE(accepted(RemoteCommandKind::save_picture)) << "no picture yet";

    // The slider moves as if dragged, and its step decides the value applied.
    const int before = strength->value();
    EXPECT_TRUE(accepted(RemoteCommandKind::stretch_strength, 0.5));
    EXPECT_NE(strength->value(), before);
    // The slider moves in whole steps, so 0.5 may land on a neighbouring step; one part in 255 is
    // the tolerance.
    EXPECT_NEAR(parameter(), 0.5, 1.0 / 255);
    // A value beyond the range is refused and not clamped: the parameter stays near 0.5 instead of
    // going to the maximum.
    EXPECT_FALSE(accepted(RemoteCommandKind::stretch_strength, 1.2));
    EXPECT_NEAR(parameter(), 0.5, 1.0 / 255);
    child<QCheckBox>("chk_stretch_active")->click();  // the autostretch off: its slider cannot move
    // The value itself would be fine this time; the refusal comes from the disabled slider alone.
    EXPECT_FALSE(accepted(RemoteCommandKind::stretch_strength, 0.2));
    EXPECT_NEAR(parameter(), 0.5, 1.0 / 255);

    // For commands that switch something, 1 means on and 0 means off.
    EXPECT_TRUE(accepted(RemoteCommandKind::background_extraction, 1));
    EXPECT_TRUE(child<QCheckBox>("chk_background_active")->isChecked());
    EXPECT_TRUE(controller->adjustable_stages().background->parameters().active->flag());
    EXPECT_TRUE(accepted(RemoteCommandKind::night_mode, 1));
    EXPECT_TRUE(action("action_night_mode")->isChecked());
    EXPECT_TRUE(accepted(RemoteCommandKind::night_mode, 0));
    EXPECT_FALSE(action("action_night_mode")->isChecked());
    // Toggled as the user would, the choice is kept for the next start too.
    EXPECT_TRUE(accepted(RemoteCommandKind::annotations, 0));
    EXPECT_FALSE(action("action_show_annotations")->isChecked());
    EXPECT_FALSE(config::get_show_annotations());
    EXPECT_TRUE(accepted(RemoteCommandKind::annotations, 1));
    EXPECT_TRUE(action("action_show_annotations")->isChecked());
    EXPECT_TRUE(config::get_show_annotations());

    EXPECT_TRUE(accepted(RemoteCommandKind::pause));
    EXPECT_TRUE(live_data.session.is_paused());
    EXPECT_TRUE(accepted(RemoteCommandKind::stop));
    EXPECT_TRUE(live_data.session.is_stopped());
    EXPECT_TRUE(button("btn_session_start")->isEnabled());
    // Checked last so that it covers all the commands above, the refused ones included: a box
    // would wait for an answer at a computer that may have nobody in front of it.
    EXPECT_TRUE(boxes().empty()) << "nobody at the computer is asked anything";
}
