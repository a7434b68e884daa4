// The preferences dialog: what it stores, what it refuses, the restart box, the groups a
// running session or server locks, and the path field borders.

#include "modal_answerer.h"
#include "temp_home.h"

#include "app/startup.h"
#include "core/config.h"
#include "core/messaging.h"
#include "model/live_data.h"
#include "ui/dialogs/folder_chooser.h"
#include "ui/dialogs/preferences_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nightloom;

namespace {
// Opens the preferences on a temporary home with valid folders, changes widgets by object name,
// presses OK and compares three things: the dialog's result, the message boxes and the stored
// settings. Settings and session state have to be in place before open(), which builds a new
// dialog from them. The answerer and the settings live as long as the test, so loops over cases
// clear the boxes and reset whatever an accepted case has stored. Refused input has to leave the
// settings as they were.
const QString WARNING = QStringLiteral("border: 1px solid orange");
// Both texts are compared with the whole style sheet of a field, so a change of style in the
// dialog has to be repeated here.
const QString NORMAL = QStringLiteral("border: 1px");

// A home with existing scan, work and web folders in the settings.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "other" exists but is not put into a setting, so tests can use it as a valid new choice.
        for (const char* name : {"scan", "work", "web", "other"}) QDir(home.path()).mkdir(QLatin1String(name));
        config::set_scan_folder_path(folder("scan"));
        config::set_work_folder_path(folder("work"));
        config::set_web_folder_path(folder("web"));
        // With this on, the web folder is a setting of its own; with it off, the work folder is
        // served in its place.
        config::set_www_use_dedicated_folder(true);
    }

    QString folder(const char* name) const { return home.file(QLatin1String(name)); }
    template <typename Widget>
    Widget* child(const char* name) {
        // Needs open() first. A name that matches no widget of the given type gives a null
        // pointer.
        return dialog->findChild<Widget*>(QLatin1String(name));
    }
    // Builds the new dialog from the current settings and then destroys the previous one, so
    // widget pointers taken from child() do not outlive the next call.
    void open() { dialog = std::make_unique<PreferencesDialog>(live_data); }
    // Presses OK; the message boxes it shows are answered and kept in answerer.boxes.
    void press_ok() { dialog->accept(); }

    // Members are built in this order and destroyed in reverse: HOME points at the temporary
    // folder before anything else exists, and the dialog goes first, while the live data it was
    // given is still there.
    TempHome home;
    ModalAnswerer answerer;
    DynamicData live_data;
    std::unique_ptr<PreferencesDialog> dialog;
};

// A missing or unreadable file gives an empty text, which makes a later contains() check fail
// instead of stopping the test.
QString settings_file_text() {
    QFile file(config::settings_file_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A plain grey image; only its size matters to the tests. ASSERT_TRUE leaves this function alone,
// so the calling test carries on after a failed save, marked as failed.
void write_png(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(30);
    ASSERT_TRUE(image.save(path));
}
}  // namespace

TEST_F(PreferencesTest, PortNumbersInsideTheRangeAreStoredOthersAreRefusedWithNothingStored) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // 1024 and 65535 are the ends of the range and are both accepted. The trailing space in "8080
    // " shows that the text is not trimmed, and 99999999999 does not fit into 32 bits, so it has
    // to be refused and not wrapped round to some other number.
    for (const Case& c : {Case{"8080", true}, Case{"1024", true}, Case{"65535", true}, Case{"80", false},
                          Case{"70000", false}, Case{"8080 ", false}, Case{"", false}, Case{"abc", false},
                          Case{"-8080", false}, Case{"99999999999", false}}) {
        SCOPED_TRACE(c.text);
        // A known valid port before each case, so that a refusal can be seen to leave 8000 in
        // place.
        config::set_www_server_port_number(8000);
        answerer.boxes.clear();
        QStringList log_lines;
        const auto connection = QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal,
                                                 [&log_lines](const QString& line) { log_lines << line; });
        open();
        // A second, valid change beside the port: if the port is refused, this one must not be
        // stored either.
        child<QLineEdit>("ln_scan_folder_path")->setText(folder("other"));
        child<QLineEdit>("ln_web_server_port")->setText(QLatin1String(c.text));
        press_ok();
        // The lambda refers to log_lines, which ends with this pass of the loop, so the connection
        // has to go before it does.
        QObject::disconnect(connection);
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(answerer.boxes.empty());
            EXPECT_TRUE(log_lines.isEmpty());
            EXPECT_EQ(config::stored_text(QStringLiteral("www_server_port")), QLatin1String(c.text));
            EXPECT_TRUE(settings_file_text().contains(QStringLiteral("www_server_port = ") + QLatin1String(c.text)));
            EXPECT_EQ(config::get_scan_folder_path(), folder("other"));
            // An accepted case has stored "other"; the refused cases that follow expect "scan".
            config::set_scan_folder_path(folder("scan"));
        } else {
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].title.toStdString(), "Error : Wrong value");
            EXPECT_EQ(answerer.boxes[0].text.toStdString(),
                      "Web server port number must be a number between 1024 and 65535");
            // The refused text is left selected, so the user's next key replaces it.
            EXPECT_EQ(child<QLineEdit>("ln_web_server_port")->selectedText(), QLatin1String(c.text));
            ASSERT_EQ(log_lines.size(), 1);
            EXPECT_TRUE(log_lines[0].endsWith(
                QStringLiteral("ERROR   : Port number validation failed : Web server port number must be a number "
                               "between 1024 and 65535")))
                << log_lines[0].toStdString();
            // Nothing half-way: a later Cancel leaves every setting as it was.
            EXPECT_EQ(config::get_scan_folder_path(), folder("scan"));
            EXPECT_EQ(config::get_www_server_port_number(), 8000);
        }
    }
}

TEST_F(PreferencesTest, APortTakenByAnotherProgramIsRefused) {
    namespace ip = boost::asio::ip;
    boost::asio::io_context context;
    // Port 0 lets the system pick a free port, and the acceptor listens on it until the test ends,
    // so the dialog finds it taken.
    ip::tcp::acceptor holder(context, ip::tcp::endpoint(ip::address_v4::loopback(), 0));
    const QString taken = QString::number(holder.local_endpoint().port());

    open();
    child<QLineEdit>("ln_web_server_port")->setText(taken);
    press_ok();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "Port " + taken.toStdString() + " is already in use by another program");
    // The fixture sets no port, so 8000 is the value a fresh settings store gives.
    EXPECT_EQ(config::get_www_server_port_number(), 8000);
}

TEST_F(PreferencesTest, FoldersThatCannotWorkAreRefusedWithTheirReason) {
    // Opening the temporary QFile creates an empty file, which is closed again at the end of the
    // statement.
    QFile(home.file(QStringLiteral("scan/frame.fits"))).open(QIODevice::WriteOnly);
    QDir(folder("scan")).mkdir(QStringLiteral("inside"));
    struct Case {
        const char* field;
        QString path;
        const char* reason;
    };
    // An ordinary file counts as a folder that does not exist. The last two cases do exist, and
    // are refused because they are the scan folder itself or lie inside it.
    for (const Case& c : {Case{"ln_scan_folder_path", home.file(QStringLiteral("gone")), "does not exist"},
                          Case{"ln_work_folder_path", home.file(QStringLiteral("scan/frame.fits")), "does not exist"},
                          Case{"ln_web_folder_path", home.file(QStringLiteral("gone")), "does not exist"},
                          Case{"ln_work_folder_path", folder("scan"), "must not be the same as or a subfolder"},
                          Case{"ln_web_folder_path", home.file(QStringLiteral("scan/inside")),
                               "must not be the same as or a subfolder"}}) {
        SCOPED_TRACE(c.field + std::string(" ") + c.path.toStdString());
        answerer.boxes.clear();
        // A new dialog for each case starts from the stored folders, so the path refused in the
        // case before is gone and only one field is wrong.
        open();
        child<QLineEdit>(c.field)->setText(c.path);
        press_ok();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_TRUE(answerer.boxes[0].text.contains(QLatin1String(c.reason))) << answerer.boxes[0].text.toStdString();
        EXPECT_TRUE(answerer.boxes[0].text.contains(c.path));
        // All three folders are checked, not just the one at fault, since a refusal must store
        // none of them.
        EXPECT_EQ(config::get_scan_folder_path(), folder("scan"));
        EXPECT_EQ(config::get_work_folder_path(), folder("work"));
        EXPECT_EQ(config::get_web_folder_path(), folder("web"));
    }
}

TEST_F(PreferencesTest, AReadOnlyWorkFolderIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into any folder";
    // The folder exists and can be entered, so only the check for writing can refuse it.
    QFile::setPermissions(folder("other"), QFile::ReadOwner | QFile::ExeOwner);
    open();
    child<QLineEdit>("ln_work_folder_path")->setText(folder("other"));
    press_ok();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith(QStringLiteral("Nightloom cannot write into your work folder")));
    // Gives the write permission back before the temporary home is removed.
    QFile::setPermissions(folder("other"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PreferencesTest, MasterFilesInUseMustBeReadableImagesOfOneSize) {
    write_png(home.file(QStringLiteral("dark.png")), 40, 30);
    write_png(home.file(QStringLiteral("flat.png")), 40, 30);
    write_png(home.file(QStringLiteral("small_flat.png")), 20, 30);
    // Named like a FITS file but holding plain text, so a check of the file name alone would let
    // it through.
    QFile text(home.file(QStringLiteral("notes.fits")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are observing notes, not a FITS file\n");
    text.close();

    struct Case {
        const char* dark;
        bool use_dark;
        const char* flat;
        bool use_flat;
        const char* refusal;  // nullptr: accepted
    };
    // notes.fits is accepted while its box is unticked and refused once it is ticked: a master is
    // examined only when it is in use. The last case has two readable images whose widths differ,
    // 40 against 20.
    for (const Case& c :
         {Case{"dark.png", true, "flat.png", true, nullptr}, Case{"notes.fits", false, "", false, nullptr},
          Case{"notes.fits", true, "", false, "Your master dark is not a readable image"},
          Case{"", true, "", false, "Choose your master dark or switch it off"},
          Case{"dark.png", true, "missing.png", true, "Your master flat is not a readable image"},
          Case{"dark.png", true, "small_flat.png", true,
               "Your master dark (40 x 30) and master flat (20 x 30) do not have the same size"}}) {
        SCOPED_TRACE(std::string(c.dark) + " / " + c.flat);
        answerer.boxes.clear();
        // Accepted cases store their choices, so these are put back before each dialog is built;
        // the refused cases then check that they are still off and empty.
        config::set_use_master_dark(false);
        config::set_use_master_flat(false);
        config::set_master_dark_file_path(QString());
        open();
        // An empty name has to stay an empty path; passed to home.file() it would give the home
        // folder itself.
        auto path = [this](const char* name) { return *name ? home.file(QLatin1String(name)) : QString(); };
        child<QLineEdit>("ln_master_dark_path")->setText(path(c.dark));
        child<QLineEdit>("ln_master_flat_path")->setText(path(c.flat));
        child<QCheckBox>("chk_use_dark")->setChecked(c.use_dark);
        child<QCheckBox>("chk_use_flat")->setChecked(c.use_flat);
        press_ok();
        if (!c.refusal) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_TRUE(answerer.boxes.empty());
            EXPECT_EQ(config::get_use_master_dark(), c.use_dark);
            EXPECT_EQ(config::get_master_dark_file_path(), path(c.dark));
        } else {
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_TRUE(answerer.boxes[0].text.startsWith(QLatin1String(c.refusal)))
                << answerer.boxes[0].text.toStdString();
            EXPECT_FALSE(config::get_use_master_dark());
            EXPECT_TRUE(config::get_master_dark_file_path().isEmpty());
        }
    }
}

TEST_F(PreferencesTest, RestartBoxListsProfileDebugLogsAndLanguageInThatOrder) {
    open();
    // The Bayer pattern takes effect without a restart, so storing it opens no box.
    child<QComboBox>("cmb_bayer_pattern")->setCurrentText(QStringLiteral("RGGB"));
    press_ok();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(config::get_bayer_pattern().toStdString(), "RGGB");

    open();
    // Index 2 is French, as the stored "fr" shows further down.
    child<QComboBox>("cmb_lang")->setCurrentIndex(2);
    child<QRadioButton>("rd_photo_profile")->setChecked(true);
    press_ok();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title.toStdString(), "Restart needed");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    // The language was changed first but is listed last: the list has a fixed order, whatever the
    // order of the changes.
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "You need to restart Nightloom for these changes to take effect :\n\n* Profile\n* Language\n");
    EXPECT_EQ(config::get_lang().toStdString(), "fr");
    EXPECT_EQ(config::get_profile(), 1);

    answerer.boxes.clear();
    open();
    // Each value differs from what the previous dialog stored, so all three lines must appear.
    child<QComboBox>("cmb_lang")->setCurrentIndex(3);
    child<QRadioButton>("rd_visual_profile")->setChecked(true);
    child<QCheckBox>("chk_debug_logs")->setChecked(true);
    press_ok();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.endsWith(QStringLiteral(":\n\n* Profile\n* Debug logs\n* Language\n")));
    EXPECT_TRUE(config::is_debug_log_on());
}

TEST_F(PreferencesTest, ARunningSessionOrServerLocksItsGroups) {
    struct Case {
        Session::Status session;
        bool server;
        bool scanner, preprocess, paths, server_box;
    };
    // After the session and server states come the expected states of the scanner, preprocess,
    // paths and server boxes. A paused session locks the same three groups as a running one. A
    // running server locks the paths and its own box but leaves scanner and preprocess open.
    for (const Case& c : {Case{Session::stopped, false, true, true, true, true},
                          Case{Session::running, false, false, false, false, true},
                          Case{Session::paused, false, false, false, false, true},
                          Case{Session::stopped, true, true, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "session " << c.session << " server " << c.server);
        // Both states are set before open(), so the new dialog is built with them.
        live_data.session.set_status(c.session);
        live_data.set_web_server_running(c.server);
        open();
        EXPECT_EQ(child<QGroupBox>("scannerBox")->isEnabled(), c.scanner);
        EXPECT_EQ(child<QGroupBox>("preprocessBox")->isEnabled(), c.preprocess);
        EXPECT_EQ(child<QGroupBox>("pathsBox")->isEnabled(), c.paths);
        EXPECT_EQ(child<QGroupBox>("serverBox")->isEnabled(), c.server_box);
    }
    // A locked folder that vanished meanwhile does not block the other settings.
    live_data.session.set_status(Session::running);
    // The server is still marked as running from the last case, so the paths are locked by the
    // session and by the server.
    QDir(folder("scan")).removeRecursively();
    open();
    child<QCheckBox>("chk_save_on_stop")->setChecked(false);
    press_ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(config::get_save_on_stop());
}

TEST_F(PreferencesTest, WithoutADedicatedWebFolderTheWorkFolderIsServed) {
    open();
    child<QCheckBox>("chk_www_own_folder")->click();
    // The dialog is never shown, so isVisible() would be false for every widget; isHidden() is
    // true only for one that was hidden itself.
    EXPECT_TRUE(child<QLineEdit>("ln_web_folder_path")->isHidden());
    EXPECT_TRUE(child<QPushButton>("btn_browse_web")->isHidden());
    press_ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(config::get_www_use_dedicated_folder());
    // The fixture stored "web", yet the getter gives the work folder as long as the dedicated
    // folder is switched off.
    EXPECT_EQ(config::get_web_folder_path(), folder("work"));
}

TEST_F(PreferencesTest, AWebFolderToMendIsTheWorkFolderUnlessItHasItsOwn) {
    open();
    dialog->show_folder(SessionFolder::web);
    // focusWidget() names the child that last took the focus in this dialog, which works without
    // the window being shown or active.
    EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>("ln_web_folder_path"));
    child<QCheckBox>("chk_www_own_folder")->click();
    dialog->show_folder(SessionFolder::web);
    // With its own folder switched off, the web field is hidden and the work folder is the one
    // served, so that is the field to lead the user to.
    EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>("ln_work_folder_path"));
    EXPECT_EQ(child<QLineEdit>("ln_work_folder_path")->selectedText(), folder("work")) << "typed over at once";
}

TEST_F(PreferencesTest, BordersMarkMissingFoldersAndMasterFilesInUse) {
    // Set directly in the settings, past the checks of OK, as when a folder disappears after it
    // was chosen.
    config::set_work_folder_path(home.file(QStringLiteral("gone")));
    open();
    EXPECT_EQ(child<QLineEdit>("ln_scan_folder_path")->styleSheet(), NORMAL);
    EXPECT_EQ(child<QLineEdit>("ln_work_folder_path")->styleSheet(), WARNING);
    EXPECT_EQ(child<QLineEdit>("ln_work_folder_path")->toolTip(), home.file(QStringLiteral("gone")));
    // The master dark field is empty but not in use, so it gets no warning until the box below is
    // ticked.
    EXPECT_EQ(child<QLineEdit>("ln_master_dark_path")->styleSheet(), NORMAL);
    child<QCheckBox>("chk_use_dark")->click();
    EXPECT_EQ(child<QLineEdit>("ln_master_dark_path")->styleSheet(), WARNING);
}

TEST_F(PreferencesTest, FolderFieldsTakeTypedPathsAndCheckThemAsTheyAreTyped) {
    open();
    for (const char* name : {"ln_scan_folder_path", "ln_work_folder_path"}) {
        auto* field = child<QLineEdit>(name);
        EXPECT_FALSE(field->isReadOnly()) << name;
        // Selecting all first makes the typed path replace the old one instead of being added to
        // its end.
        field->selectAll();
        QTest::keyClicks(field, home.file(QStringLiteral("nowhere")));
        EXPECT_EQ(field->styleSheet(), WARNING) << name;
        field->selectAll();
        // The keys arrive one at a time, so the border has to follow the text without OK or a
        // change of focus.
        QTest::keyClicks(field, folder("other"));
        EXPECT_EQ(field->styleSheet(), NORMAL) << name;
    }
    // The loop left both fields on "other", and a work folder equal to the scan folder is refused,
    // so the work folder goes back to its own path before OK.
    child<QLineEdit>("ln_work_folder_path")->selectAll();
    QTest::keyClicks(child<QLineEdit>("ln_work_folder_path"), folder("work"));
    press_ok();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(config::get_scan_folder_path(), folder("other"));
    EXPECT_EQ(config::get_work_folder_path(), folder("work"));
}

TEST(FolderChooser, EnterChoosesTheSelectedFolderInsteadOfOpeningIt) {
    QTemporaryDir root;
    // The inner folder gives Enter something to open, so going into "frames" and choosing it are
    // different outcomes.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("frames/inner")));
    const QString frames = QDir(root.path()).filePath(QStringLiteral("frames"));
    // choose_folder() blocks in its own event loop. The zero timer is set before the call and
    // fires inside that loop, when the chooser is already the active modal window.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        auto* view = chooser->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // The folder's contents are read in the background.
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
        // "frames" is the only entry of the root, so it is in the first row.
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        ASSERT_EQ(view->currentIndex().data().toString(), QStringLiteral("frames"));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        // Still open: Enter went into the folder.
        if (chooser->isVisible()) chooser->reject();
    });
    // Had Enter opened the folder, the lambda would have rejected the chooser to end the wait, and
    // this comparison would fail instead of the test hanging.
    EXPECT_EQ(choose_folder(nullptr, QStringLiteral("Select scan folder"), root.path()).toStdString(),
              frames.toStdString());
}

TEST_F(PreferencesTest, CancellingTheFolderChooserKeepsTheFieldAndValidatesAgain) {
    open();
    // Removed after the dialog was built, so the warning border seen later can only come from a
    // new check after the chooser closed.
    QDir(folder("scan")).removeRecursively();
    QString chooser_title;
    // The answerer calls this from its timer while the click below is still blocked in the
    // chooser; rejecting the dialog lets the click return.
    answerer.on_dialog = [&chooser_title](QWidget* modal) {
        chooser_title = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    };
    child<QPushButton>("btn_browse_scan")->click();
    EXPECT_EQ(chooser_title.toStdString(), "Select scan folder");
    EXPECT_EQ(child<QLineEdit>("ln_scan_folder_path")->text(), folder("scan"));
    EXPECT_EQ(child<QLineEdit>("ln_scan_folder_path")->styleSheet(), WARNING);

    answerer.on_dialog = [this](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        chooser->selectFile(folder("other"));
        // QFileDialog makes accept() protected, but it is public in QDialog. The call through the
        // base class still runs the chooser's own version, because the function is virtual.
        static_cast<QDialog*>(chooser)->accept();
    };
    child<QPushButton>("btn_browse_scan")->click();
    EXPECT_EQ(child<QLineEdit>("ln_scan_folder_path")->text(), folder("other"));
    EXPECT_EQ(child<QLineEdit>("ln_scan_folder_path")->styleSheet(), NORMAL);
}

TEST_F(PreferencesTest, EveryMnemonicOpensOneControlInEveryLanguage) {
    // Qt answers the mnemonics of the hidden tabs too: a letter must be unique in the whole dialog.
    for (const char* lang : {"en", "fr", "ru"}) {
        // Installed before open(), so that the dialog is built with the texts of this language.
        const auto translators = startup::install_translators(QLatin1String(lang));
        open();
        QMap<QChar, QStringList> owners;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            QString text;
            if (const auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
            // A label's mnemonic only moves the focus to its buddy, so a label without one owns no
            // letter.
            if (const auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) text = label->text();
            // A text such as "&Save" gives Alt+S, whose last character, in lower case, is the key
            // of the map. Texts without a mnemonic, and widgets that are neither button nor label,
            // give an empty sequence and are left out.
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            if (!mnemonic.isEmpty()) owners[mnemonic.toString().back().toLower()] << text;
        }
        // Without a lower limit the loop below would pass on an empty map, for instance if a
        // translation lost its mnemonics.
        EXPECT_GE(owners.size(), 18) << lang;
        for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner)
            EXPECT_EQ(owner.value().size(), 1) << lang << ": " << qPrintable(owner.value().join(QStringLiteral(", ")));
    }
}

TEST_F(PreferencesTest, FrameQualitySettingsAreShownAndStored) {
    // Index 1 stores true, index 2 stores false and index 0 stores no choice at all. Index 0 comes
    // last, so it also shows that a stored choice can be taken back.
    const struct {
        int gate_index;
        std::optional<bool> gate;
    } choices[] = {{1, true}, {2, false}, {0, std::nullopt}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.gate_index);
        open();
        child<QComboBox>("cmb_quality_gate")->setCurrentIndex(choice.gate_index);
        child<QDoubleSpinBox>("spn_quality_fwhm_factor")->setValue(1.8);
        child<QDoubleSpinBox>("spn_quality_star_fraction")->setValue(0.35);
        child<QDoubleSpinBox>("spn_quality_background_factor")->setValue(3);
        child<QDoubleSpinBox>("spn_pixel_size")->setValue(3.76);
        child<QDoubleSpinBox>("spn_focal_length")->setValue(420);
        press_ok();
        EXPECT_EQ(config::get_quality_gate(), choice.gate);
        EXPECT_DOUBLE_EQ(config::get_quality_fwhm_factor(), 1.8);
        EXPECT_DOUBLE_EQ(config::get_quality_star_fraction(), 0.35);
        EXPECT_DOUBLE_EQ(config::get_quality_background_factor(), 3);
        EXPECT_DOUBLE_EQ(config::get_pixel_size_um(), 3.76);
        EXPECT_DOUBLE_EQ(config::get_focal_length_mm(), 420);
        EXPECT_TRUE(settings_file_text().contains(QStringLiteral("focal_length_mm = 420")));
        // A second dialog is built from the stored settings, which tests the way back from setting
        // to widget.
        open();
        EXPECT_EQ(child<QComboBox>("cmb_quality_gate")->currentIndex(), choice.gate_index) << "shown as stored";
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spn_pixel_size")->value(), 3.76);
    }
}
