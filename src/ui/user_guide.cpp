/*
 * Finds a guide page on disk and hands its file: URL to the browser. open() asks page_url(), which
 * asks folder() anew on each call, so no state is kept between calls. Failure travels up as an
 * empty string or URL until open() logs it and shows a box, while a browser that cannot start is
 * reported through the callback into tell_no_browser().
 */
#include "user_guide.h"

#include "core/log.h"
#include "ui/browser_launch.h"
#include "ui/dialogs/message_boxes.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace nightloom::user_guide {

namespace {
const QString START_PAGE = QStringLiteral("index.html");
// From <prefix>/bin to the guide the package installs.
const QString INSTALLED_FROM_PROGRAM = QStringLiteral("../share/doc/nightloom/guide");

// Translated pages carry the language before their extension: first-night.fr.html.
QString translated_name(const QString& page, const QString& language) {
    // For "first-night.html" and "fr" the last dot is at 11, which gives "first-night" + ".fr" +
    // ".html". With no dot, or just a leading one, there is no extension to keep and the language
    // goes at the end.
    const qsizetype dot = page.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return page + QLatin1Char('.') + language;
    return page.left(dot) + QLatin1Char('.') + language + page.mid(dot);
}
}  // namespace

QString folder(const QString& program_dir) {
    for (const QString& candidate :
         {QDir(program_dir).filePath(INSTALLED_FROM_PROGRAM), QStringLiteral(NIGHTLOOM_SOURCE_GUIDE_DIR)}) {
        // The start page must be there as a file: a folder that exists without it falls through to
        // the next candidate. cleanPath folds the "..", so /usr/bin gives
        // /usr/share/doc/nightloom/guide.
        if (QFileInfo(QDir(candidate).filePath(START_PAGE)).isFile()) return QDir::cleanPath(candidate);
    }
    return {};
}

QUrl page_url(const QString& link, const QString& language, const QString& program_dir) {
    const QString guide = folder(program_dir);
    if (guide.isEmpty()) return {};
    const QUrl target(link);
    // The fragment is not part of the path: "about.html#licence" looks for about.html, and a bare
    // "#licence" leads to the start page.
    const QString page = target.path().isEmpty() ? START_PAGE : target.path();
    QString path = QDir(guide).filePath(translated_name(page, language));
    // English pages have the plain name, so "en" and an empty language drop the translated path
    // built above, as does a page with no file in that language.
    if (language.isEmpty() || language == QLatin1String("en") || !QFileInfo(path).isFile())
        path = QDir(guide).filePath(page);
    if (!QFileInfo(path).isFile()) return {};
    QUrl url = QUrl::fromLocalFile(path);
    // Added after fromLocalFile, which would take a '#' in its argument as part of the file name.
    if (target.hasFragment()) url.setFragment(target.fragment());
    return url;
}

void open(const QString& link) {
    // With no translation loaded, translate() returns its source text, here "en", so the guide
    // follows the language of the window's texts.
    const QString language = QCoreApplication::translate(
        "UserGuide", "en",
        "Language code of the user guide pages to open: their file names carry it (first-night.fr.html)");
    const QString program_dir = QCoreApplication::applicationDirPath();
    const QUrl url = page_url(link, language, program_dir);
    const QString title = QCoreApplication::translate("UserGuide", "User guide");
    if (url.isEmpty()) {
        NightloomLogAdapter("nightloom.ui")
            .warning(QStringLiteral("No user guide page '%1' beside %2").arg(link, program_dir));
        warning_box(title, QCoreApplication::translate("UserGuide",
                                                       "The user guide is not installed. The package puts it in "
                                                       "/usr/share/doc/nightloom/guide."));
        return;
    }
    // The callback holds its own copies of title and path, since it may run after open() has
    // returned.
    open_in_browser(url, [title, path = url.toLocalFile()] { tell_no_browser(title, path); });
}

void tell_no_browser(const QString& title, const QString& address) {
    // The address to paste into a browser of the user's choosing: selectable, and one click
    // away from the clipboard.
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Warning : ") + title,
        QCoreApplication::translate("UserGuide", "No web browser could be started. The page is:\n%1").arg(address));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QPushButton* copy =
        box.addButton(QCoreApplication::translate("UserGuide", "Copy the address"), QMessageBox::ActionRole);
    // Enter presses OK, which leaves the clipboard as it was.
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.exec();
    if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(address);
}

}  // namespace nightloom::user_guide
