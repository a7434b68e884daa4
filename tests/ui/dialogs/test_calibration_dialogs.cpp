// Utilities > Make master and the preferences' calibration library: a folder of frames made
// into a master on its own thread, frames that disagree named, and the library's masters and
// unreadable files listed.

#include "modal_answerer.h"
#include "temp_home.h"

#include "core/config.h"
#include "model/live_data.h"
#include "ui/dialogs/make_master_dialog.h"
#include "ui/dialogs/preferences_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <vector>

using namespace nightloom;

namespace {

// Drives the real dialogs through child widgets found by object name, against FITS files written
// into a temporary home. The fixture prepares three darks that agree and an empty library folder
// before a test builds a dialog. Each run of make() then fills in the frames folder, presses the
// button and waits for the work to end, so a test compares a finished status line with what is on
// disk.
void write_dark(const QString& path, long width, long height, double exposure, unsigned short level) {
    fitsfile* file = nullptr;
    // cfitsio hands this status from call to call, and its functions do no further work once it is
    // non-zero, so the single check at the end covers every step.
    int status = 0;
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status);
    // FITS counts the fastest varying axis first, so the width comes before the height.
    long axes[2] = {width, height};
    fits_create_img(file, USHORT_IMG, 2, axes, &status);
    fits_update_key(file, TDOUBLE, "EXPTIME", &exposure, nullptr, &status);
    std::vector<unsigned short> pixels(static_cast<std::size_t>(width * height), level);
    fits_write_img(file, TUSHORT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
}

class CalibrationDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(home.path()).mkpath(QStringLiteral("darks"));
        QDir(home.path()).mkpath(QStringLiteral("library"));
        // Levels 500, 501 and 502 with one size and one exposure: the frames differ only in their
        // pixels, so nothing stops them from being combined.
        for (int i = 0; i < 3; ++i) write_dark(home.file(QStringLiteral("darks/dark_%1.fits").arg(i)), 32, 24, 60, 500 + i);
        // Set before a test builds its dialog, since the output path proposed at construction is
        // expected to lie in this folder.
        config::set_calibration_library_path(home.file(QStringLiteral("library")));
    }
    template <typename Widget>
    static Widget* child(QWidget* parent, const char* name) {
        return parent->findChild<Widget*>(QLatin1String(name));
    }
    // Makes a master of the darks folder through the dialog; gives the status it ends with.
    QString make(MakeMasterDialog& dialog) {
        // The click must have disabled the button by the time it returns. Otherwise the wait would
        // end at once and the label would be read before the work is done.
        child<QLineEdit>(&dialog, "ln_frames")->setText(home.file(QStringLiteral("darks")));
        QTest::mouseClick(child<QPushButton>(&dialog, "btn_make"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>(&dialog, "btn_make")->isEnabled(); }, 10'000));
        return child<QLabel>(&dialog, "lbl_status")->text();
    }
    TempHome home;
};

TEST_F(CalibrationDialogs, MakeMasterWritesIntoTheLibraryAndNamesAFrameThatDisagrees) {
    MakeMasterDialog dialog;
    const QString output = child<QLineEdit>(&dialog, "ln_output")->text();
    EXPECT_TRUE(output.startsWith(home.file(QStringLiteral("library/master_dark_")))) << output.toStdString();
    EXPECT_FALSE(child<QLineEdit>(&dialog, "ln_offset")->isEnabled());
    const QString status = make(dialog);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Master made: ") + output)) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("32x24, 3 frames, 60 s"))) << status.toStdString();
    EXPECT_EQ(child<QProgressBar>(&dialog, "progress")->value(), child<QProgressBar>(&dialog, "progress")->maximum());
    EXPECT_TRUE(QFile::exists(output));

    // Only the exposure differs, 30 s against 60 s. Size and level match dark_0, so the message
    // can name one cause alone.
    write_dark(home.file(QStringLiteral("darks/dark_9.fits")), 32, 24, 30, 500);
    // A fresh output name is needed here: the first run's master already exists, so only a new
    // path can show that a refused run writes no file.
    child<QLineEdit>(&dialog, "ln_output")->setText(home.file(QStringLiteral("library/other.fits")));
    EXPECT_EQ(make(dialog), "dark_9.fits does not agree with dark_0.fits: exposure 30 s against 60 s");
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("library/other.fits"))));

    child<QComboBox>(&dialog, "cmb_kind")->setCurrentIndex(1);
    EXPECT_TRUE(child<QLineEdit>(&dialog, "ln_offset")->isEnabled());
}

TEST_F(CalibrationDialogs, PreferencesListTheLibrarysMastersAndUnreadableFiles) {
    {
        // The dialog goes out of scope once the master is made, before the preferences read the
        // library.
        MakeMasterDialog dialog;
        child<QLineEdit>(&dialog, "ln_output")->setText(home.file(QStringLiteral("library/dark_60s.fits")));
        make(dialog);
    }
    QFile broken(home.file(QStringLiteral("library/broken.fits")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a FITS file");
    broken.close();
    DynamicData live_data;
    PreferencesDialog preferences(live_data);
    auto* tree = child<QTreeWidget>(&preferences, "tree_library");
    // The unreadable file comes second although broken.fits sorts before dark_60s.fits by name, so
    // masters are listed ahead of files that cannot be read.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "MASTER DARK");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "dark_60s.fits");
    EXPECT_TRUE(tree->topLevelItem(0)->text(2).startsWith("32x24, 3 frames, 60 s")) << tree->topLevelItem(0)->text(2).toStdString();
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "unreadable");
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "broken.fits");

    // Emptying the field clears the list straight away, without OK being pressed.
    child<QLineEdit>(&preferences, "ln_calibration_library_path")->setText(QString());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

}  // namespace
