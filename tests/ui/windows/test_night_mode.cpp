// Night mode measured on pictures of the windows: no pixel brighter than the night palette's
// red (the stack excepted unless the user asks for it in red), and a QR code that still decodes.

#include "../dialogs/qr_decoder.h"
#include "on_screen_fixture.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/live_data.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/qr_code.h"
#include "ui/dialogs/qr_display.h"
#include "ui/looks/night_mode.h"
#include "ui/widgets/image_view.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

// Relative luminance of an sRGB colour: how bright it looks.
double luminance(QRgb pixel) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : qPow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

// The first pixel outside excluded that is brighter than the night red, redder than it, or with
// more green or blue than the night palette's lightest grey (the light the dark-adapted eye is
// most sensitive to); an empty text when there is none.
std::string first_bright_pixel(const QImage& picture, const QRect& excluded = QRect(), const QWidget* shown = nullptr) {
    const double limit = luminance(night_mode::NIGHT_RED.rgb()) + 1e-9;
    constexpr int GREY_LIMIT = 0x44;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (excluded.contains(x, y)) continue;
            const QRgb pixel = image.pixel(x, y);
            if (luminance(pixel) > limit || qRed(pixel) > night_mode::NIGHT_RED.red() || qGreen(pixel) > GREY_LIMIT ||
                qBlue(pixel) > GREY_LIMIT) {
                const QWidget* where = shown ? shown->childAt(x, y) : nullptr;
                return QStringLiteral("(%1, %2) is %3 in %4 %5")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(pixel).name(),
                         where ? QString::fromLatin1(where->metaObject()->className()) : QString(),
                         where ? where->objectName() : QString())
                    .toStdString();
            }
        }
    }
    return {};
}

std::shared_ptr<HistogramContainer> colour_histograms() {
    auto container = std::make_shared<HistogramContainer>();
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<int> bins(512);
        for (int i = 0; i < 512; ++i) bins[i] = 1000 - std::abs(i - 200 - 40 * channel) * 4;
        for (int& bin : bins) bin = std::max(bin, 0);
        container->add_histogram(bins);
    }
    container->global_maximum = 1000;
    // Clipping marks of both kinds: one past the warning share, one below it.
    container->pixel_count = 480000;
    container->black_clipped = 6263;
    container->white_clipped = 2;
    return container;
}

TEST(NightMode, NothingBrighterThanTheNightRedAndTheDarkCodeDecodes) {
    OnScreenWindow fixture(QStringLiteral("en"), QStringLiteral("night_mode = 1\n"));
    MainWindow& window = fixture.window();
    window.setGeometry(0, 0, 1024, 600);
    // Everything the window can show at once: issues, a colour result, its histogram and clipping.
    MESSAGE_HUB.dispatch_warning("nightloom.test", "A frame could not be aligned");
    auto stack = std::make_shared<QImage>(800, 600, QImage::Format_RGB32);
    stack->fill(QColor(0xF0, 0xF0, 0xFF));
    fixture.live_data().set_post_processor_result_qimage(stack);
    fixture.live_data().set_histogram_container(colour_histograms());
    const int colour_shape[] = {4, 4, 3};
    fixture.live_data().set_post_processor_result(
        std::make_shared<Image>(cv::Mat(3, colour_shape, CV_16U), ColourAxis::last));
    // The frames panel's table and plot, stacked and kept-out frames both.
    for (int i = 0; i < 30; ++i) {
        FrameReport report;
        report.frame = QStringLiteral("m42_%1.fits").arg(i);
        report.verdict = i % 7 == 3 ? FrameVerdict::rejected : FrameVerdict::accepted;
        report.quality.fwhm = 2.4 + (i % 7 == 3 ? 2.0 : 0.02 * (i % 5));
        report.quality.background = {900.0 + 10 * i, 950.0 + 10 * i, 880.0 + 10 * i};
        fixture.live_data().add_frame_report(report);
    }
    window.update_display();
    OnScreenWindow::settle();
    ASSERT_TRUE(fixture.child<QAction>("action_ack_issues")->isEnabled());

    auto* view = fixture.child<ImageView>("image_view");
    const QRect stack_area(view->viewport()->mapTo(&window, QPoint(0, 0)), view->viewport()->size());
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(first_bright_pixel(shot, stack_area, &window), std::string());
    EXPECT_NE(first_bright_pixel(shot.copy(stack_area)), std::string()) << "the stack keeps its colours";

    fixture.child<QAction>("action_night_red_image")->trigger();
    OnScreenWindow::settle();
    EXPECT_EQ(first_bright_pixel(window.grab().toImage(), QRect(), &window), std::string()) << "the stack in red too";

    fixture.child<QAction>("action_qrcode")->trigger();
    OnScreenWindow::settle();
    auto* qr = window.findChild<QRDisplay*>();
    ASSERT_TRUE(qr && qr->isVisible());
    const QImage code_window = qr->grab().toImage();
    EXPECT_EQ(first_bright_pixel(code_window), std::string());
    // The address a phone pairs with: the server's, and the code that lets it command.
    EXPECT_EQ(decode_qr_code(code_window),
              (web_server_url(fixture.live_data().web_server_ip(), config::get_www_server_port_number()) +
               QStringLiteral("/?pair=") + fixture.controller().pairing_token())
                  .toStdString());

    AboutDialog about(&window);
    about.show();
    OnScreenWindow::settle();
    EXPECT_EQ(first_bright_pixel(about.grab().toImage(), QRect(), &about), std::string()) << "about box";
    about.hide();

    PreferencesDialog preferences(fixture.live_data(), &window);
    preferences.show();
    OnScreenWindow::settle();
    EXPECT_EQ(first_bright_pixel(preferences.grab().toImage(), QRect(), &preferences), std::string()) << "preferences";
    preferences.hide();

    // Every sign a message box can carry, with a default and a disabled button.
    for (const QMessageBox::Icon icon :
         {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question}) {
        QMessageBox box(icon, QStringLiteral("Warning : Scan folder"), QStringLiteral("The folder is gone."),
                        QMessageBox::Ok | QMessageBox::Cancel, &window);
        box.button(QMessageBox::Cancel)->setEnabled(false);
        box.show();
        OnScreenWindow::settle();
        EXPECT_EQ(first_bright_pixel(box.grab().toImage(), QRect(), &box), std::string()) << "message box " << icon;
    }

    // The file dialog the program opens, on a folder holding folders and files, in both views.
    QTemporaryDir listed;
    QDir(listed.path()).mkdir(QStringLiteral("flats"));
    QFile(listed.filePath(QStringLiteral("m42_001.fits"))).open(QIODevice::WriteOnly);
    QFile(listed.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    for (const QFileDialog::ViewMode view : {QFileDialog::Detail, QFileDialog::List}) {
        QFileDialog chooser(&window, QStringLiteral("Scan folder"), listed.path());
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setViewMode(view);
        chooser.show();
        auto* files = view == QFileDialog::Detail ? chooser.findChild<QAbstractItemView*>("treeView")
                                                          : chooser.findChild<QAbstractItemView*>("listView");
        ASSERT_TRUE(files);
        // The folder's entries arrive from another thread.
        EXPECT_TRUE(QTest::qWaitFor([files] { return files->model()->rowCount(files->rootIndex()) == 3; }, 5000));
        OnScreenWindow::settle();
        // The text caret is drawn by inverting the pixels under it, which neither the style nor
        // the palette reaches: a known light of its own, kept out of this picture by browsing
        // the list instead of typing a name.
        files->setFocus();
        OnScreenWindow::settle();
        EXPECT_EQ(first_bright_pixel(chooser.grab().toImage(), QRect(), &chooser), std::string()) << "file dialog " << view;
    }
}

TEST(NightMode, StandardIconsTurnRedAndComeBackInTheDay) {
    const auto reddest_other_channel = [](const QIcon& icon) {
        const QImage image = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 0) most = std::max({most, qGreen(pixel), qBlue(pixel)});
            }
        return most;
    };
    const auto warning_sign = [] { return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning); };
    ASSERT_GT(reddest_other_channel(warning_sign()), 0x44) << "the day's sign is yellow";
    night_mode::set_active(true);
    EXPECT_EQ(reddest_other_channel(warning_sign()), 0);
    EXPECT_EQ(reddest_other_channel(QApplication::style()->standardIcon(QStyle::SP_DirIcon)), 0);
    night_mode::set_active(false);
    EXPECT_GT(reddest_other_channel(warning_sign()), 0x44);
}

}  // namespace
