// The about box, the session stop confirmation, the offer to continue a saved session and the
// save-wait dialog's count.

#include "temp_home.h"

#include "core/config.h"
#include "logic/controller.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "output/linear_fits_writer.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/continue_offer.h"
#include "ui/dialogs/continue_stack_dialog.h"
#include "ui/dialogs/save_wait_dialog.h"
#include "ui/dialogs/session_stop_dialog.h"
#include "ui/dialogs/welcome_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace nightloom;

// Runs the small dialogs the way a user would, finding their buttons, labels and fields by object
// name or text and checking what the dialog then shows or returns. Where a call to ask() blocks
// until the box is answered, a zero-delay timer is queued first and presses the button from inside
// the dialog's own event loop. The tests that touch the settings or a controller create a TempHome
// first. The save-wait tests set busy flags and queues in DynamicData by hand, so that no worker
// has to run.
TEST(AboutDialog, ShowsTheVersionOnTheAboutTab) {
    AboutDialog about;
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblVersionValue"))->text(), VERSION);
    const auto* tabs = about.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    EXPECT_EQ(tabs->currentWidget()->objectName().toStdString(), "tab");
    EXPECT_EQ(tabs->count(), 3);
}

TEST(SessionStopDialog, OffersTheSaveOnStopSettingWithoutWritingIt) {
    TempHome home;
    // Both settings are tried, so a checkbox that ignored the setting would fail one round. With
    // true the dialog starts checked and the click turns it to false, while the stored setting
    // still reads true.
    for (const bool setting : {true, false}) {
        config::set_save_on_stop(setting);
        SessionStopDialog dialog;
        EXPECT_EQ(dialog.save_on_stop(), setting);
        dialog.findChild<QCheckBox*>(QStringLiteral("chk_save"))->click();
        EXPECT_EQ(dialog.save_on_stop(), !setting);
        EXPECT_EQ(config::get_save_on_stop(), setting);
    }
}

TEST(ContinueOffer, NamesTheSavedSessionAndGivesTheButtonChosen) {
    const QDateTime saved(QDate(2027, 1, 3), QTime(23, 10));
    // The total exposure is in seconds: 2400 / 60 gives the 40 min of the text.
    EXPECT_EQ(ContinueOffer::continue_text({QStringLiteral("M 42"), 240, 2400, saved}),
              QStringLiteral("Continue M 42: 240 frames, 40 min, 2027-01-03 23:10"));
    // An empty name becomes "the last session", and 90 seconds, one and a half minutes, read as 2
    // min: the minutes are rounded, not cut off.
    EXPECT_EQ(ContinueOffer::continue_text({QString(), 3, 90, saved}),
              QStringLiteral("Continue the last session: 3 frames, 2 min, 2027-01-03 23:10"));
    const struct {
        const char* button;
        ContinueOffer::Choice choice;
    } cases[] = {{"Continue", ContinueOffer::Choice::continue_saved},
                 {"New session", ContinueOffer::Choice::new_session},
                 {"Cancel", ContinueOffer::Choice::cancel}};
    for (const auto& c : cases) {
        ContinueOffer offer({QStringLiteral("M 42"), 240, 2400, saved});
        // Has to be queued before ask(), which does not return until a choice is made. Having the
        // offer as its context cancels the shot if the offer is destroyed first.
        QTimer::singleShot(0, &offer, [&] {
            // Matching the start of the text is enough, as none of the three labels begins with
            // another, and it lets a button's text go on after the word.
            for (QAbstractButton* button : offer.buttons())
                if (button->text().startsWith(QLatin1String(c.button))) button->click();
        });
        EXPECT_EQ(offer.ask(), c.choice) << c.button;
    }
}

// A stack to continue reads as the offer at a start reads it; what cannot be continued says why
// and cannot be chosen.
TEST(ContinueStackDialog, TellsWhatThePathHoldsAndContinuesOnlyAStack) {
    QTemporaryDir folder;
    // 40 rows by 60 columns of one float channel. The flat pixel value plays no part in the
    // checks; the stack record does.
    Image stack(cv::Mat(40, 60, CV_32F, cv::Scalar(10)));
    // The record has to be assigned before the lines below can write through it. It is also what
    // makes the file a stack to continue.
    stack.stack_record = StackRecord{};
    stack.stack_record->frame_count = 12;
    stack.stack_record->total_exposure = 1200;
    stack.stack_record->exposure_known = true;
    const QString fits = folder.filePath(QStringLiteral("M 31.fits"));
    ASSERT_TRUE(write_linear_fits(stack, fits).success);
    ContinueStackDialog dialog(folder.path());
    // The button is found by its text. The assertion after the loop ends the test before a null
    // pointer could be used.
    QPushButton* continue_button = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Continue")) continue_button = button;
    ASSERT_TRUE(continue_button);
    // Reads the label anew at each call, since its text changes with the path.
    const auto summary = [&] { return dialog.findChild<QLabel*>(QStringLiteral("lbl_summary"))->text(); };
    // The folder given to the constructor is not yet a choice, so there is nothing to continue.
    EXPECT_FALSE(continue_button->isEnabled());
    dialog.set_path(fits);
    // The record set above holds no name, so "M 31" has to come from the file's name; 1200 seconds
    // give the 20 min.
    EXPECT_TRUE(summary().startsWith(QStringLiteral("Continue M 31: 12 frames, 20 min"))) << summary().toStdString();
    EXPECT_TRUE(continue_button->isEnabled());
    // setText emits textChanged but not textEdited, so the summary and the button have to follow
    // changes made without a keystroke too.
    dialog.findChild<QLineEdit*>()->setText(folder.filePath(QStringLiteral("elsewhere")));
    EXPECT_TRUE(summary().contains(QStringLiteral("does not exist"))) << summary().toStdString();
    EXPECT_FALSE(continue_button->isEnabled());

    // A path typed and Return: the dialog continues, and no chooser opens over it.
    ContinueStackDialog typed(folder.path());
    // Unlike exec(), open() returns at once, so the test itself can go on to type into the modal
    // dialog.
    typed.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&typed));
    auto* path = typed.findChild<QLineEdit*>();
    path->setFocus();
    QTest::keyClicks(path, fits);
    bool chooser_opened = false;
    // Armed before Return is pressed, so it also fires inside the nested event loop of a chooser
    // that blocks. Closing the chooser then lets the test go on and fail instead of hanging.
    QTimer::singleShot(300, &typed, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &typed) {
            chooser_opened = true;
            modal->close();
        }
    });
    // In a QDialog, Return can also press an auto-default push button, which is how a chooser
    // might open here.
    QTest::keyClick(path, Qt::Key_Return);
    // Longer than the 300 ms of the timer above, so the flag is read after the look for a chooser
    // has been taken.
    QTest::qWait(400);
    EXPECT_FALSE(chooser_opened);
    EXPECT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(typed.path(), fits);
}

TEST(WelcomeBox, SaysWhatAScanFolderIsAndOffersTheDemo) {
    WelcomeBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Welcome to Nightloom"));
    EXPECT_TRUE(box.text().contains(QStringLiteral("the frames your capture program writes into a folder")));
    EXPECT_TRUE(box.text().contains(QStringLiteral("demo")));
    const struct {
        const char* button;  // nullptr: the box is closed with Escape
        WelcomeBox::Choice choice;
    } cases[] = {{"Try the demo", WelcomeBox::Choice::demo},
                 {"Open the preferences", WelcomeBox::Choice::preferences},
                 {nullptr, WelcomeBox::Choice::preferences}};
    for (const auto& c : cases) {
        WelcomeBox welcome;
        QTimer::singleShot(0, &welcome, [&] {
            // The case without a label is dealt with first, as the loop below needs a text to
            // compare. Escape has to give the same choice as the preferences button.
            if (!c.button) return QTest::keyClick(&welcome, Qt::Key_Escape);
            for (QAbstractButton* button : welcome.buttons())
                if (button->text() == QLatin1String(c.button)) button->click();
        });
        EXPECT_EQ(welcome.ask(), c.choice) << (c.button ? c.button : "Escape");
    }
}

TEST(SaveWaitCount, CountsWaitingResultsTwiceWhenEveryImageIsSaved) {
    DynamicData data;
    data.pre_process_queue.put(QStringLiteral("a.fits"));
    data.pre_process_queue.put(QStringLiteral("b.fits"));
    data.set_busy(DynamicData::Worker::stacker, true);
    // Two waiting files and the one in the busy stacker make 3 saves to come, and twice that when
    // each also saves its image.
    EXPECT_EQ(count_remaining_saves(data, false), 3);
    EXPECT_EQ(count_remaining_saves(data, true), 6);

    data.set_busy(DynamicData::Worker::saver, true);
    data.save_queue.put(QStringLiteral("x"));
    data.save_queue.put(QStringLiteral("y"));
    // The busy saver and its two queued items add 3. They are saves already, so they are not
    // doubled: 3 + 3 = 6, and 6 + 3 = 9.
    EXPECT_EQ(count_remaining_saves(data, false), 6);
    EXPECT_EQ(count_remaining_saves(data, true), 9);

    DynamicData idle;
    EXPECT_EQ(count_remaining_saves(idle, true), 0);
}

TEST(SaveWaitDialog, FollowsTheControllerAndClosesItselfAtZero) {
    TempHome home;
    DynamicData live_data;
    Controller controller(live_data);
    live_data.set_busy(DynamicData::Worker::saver, true);
    {
        // The inner block destroys this dialog before the second one is made and while the
        // controller still exists.
        SaveWaitDialog dialog(controller);
        dialog.show();
        const auto* remaining = dialog.findChild<QLabel*>(QStringLiteral("lbl_remaining_saves"));
        EXPECT_EQ(remaining->text().toStdString(), "1");

        live_data.set_busy(DynamicData::Worker::saver, false);
        // The test sends the notification itself, so the label and the closing can be checked as
        // soon as the call returns.
        controller._notify_model_observers();
        EXPECT_EQ(remaining->text().toStdString(), "0");
        EXPECT_FALSE(dialog.isVisible());
    }
    // Discarding the remaining saves closes at once; the dialog is then gone for the controller.
    live_data.set_busy(DynamicData::Worker::saver, true);
    {
        // The saver is busy again, so the count is not zero and it is the click that has to close
        // this dialog.
        SaveWaitDialog dialog(controller);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btn_quit")), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    // The second dialog is destroyed by now; had it stayed registered with the controller, this
    // call would reach a dead object.
    controller._notify_model_observers();
}
