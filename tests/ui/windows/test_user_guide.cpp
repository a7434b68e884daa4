// The user guide that ships with Nightloom: Help and the about box open pages that exist, in
// the window's language where the guide has it; the installed guide is found beside the
// program; and every link and picture of the guide's pages leads to a file that exists.

#include "temp_home.h"

#include "core/config.h"
#include "logic/controller.h"
#include "model/live_data.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/user_guide.h"
#include "ui/windows/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace nightloom;

namespace {

const QString SOURCE_GUIDE = QStringLiteral(NIGHTLOOM_SOURCE_GUIDE_DIR);

// Stands in for xdg-open, first on the PATH: keeps the addresses it is asked to open and ends
// with the status given (3: no browser for them, as xdg-open says). Without a status there is
// no xdg-open at all.
class BrowserStandIn {
public:
    explicit BrowserStandIn(std::optional<int> status = 0) : _path(qgetenv("PATH")) {
        const QString script = _dir.filePath(QStringLiteral("xdg-open"));
        if (status) {
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.opened\"\nexit %1\n").arg(*status).toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without one of ours, none of the system's either.
        qputenv("PATH", status ? QFile::encodeName(_dir.path()) + ':' + _path : QFile::encodeName(_dir.path()));
    }
    ~BrowserStandIn() { qputenv("PATH", _path); }

    // The addresses opened so far, once count of them have come (or a few seconds have passed).
    QList<QUrl> opened(int count = 1) const {
        QList<QUrl> urls;
        QTest::qWaitFor(
            [&] {
                urls.clear();
                QFile file(_dir.filePath(QStringLiteral("xdg-open.opened")));
                if (file.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : file.readAll().split('\n'))
                        if (!line.isEmpty()) urls << QUrl(QString::fromUtf8(line));
                return urls.size() >= count;
            },
            5000);
        return urls;
    }

private:
    QTemporaryDir _dir;
    QByteArray _path;
};

QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An opened page exists, and so does the place in it that the link names.
void expect_page_exists(const QUrl& url) {
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    const QString page = read_text(url.toLocalFile());
    ASSERT_FALSE(page.isEmpty()) << url.toLocalFile().toStdString();
    if (url.hasFragment()) {
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) << url.toString().toStdString();
    }
}

QStringList links_of(const QString& html, const QString& attribute) {
    QStringList links;
    const QRegularExpression pattern(attribute + QStringLiteral("=\"([^\"]*)\""));
    for (auto match = pattern.globalMatch(html); match.hasNext();) links << match.next().captured(1);
    return links;
}

}  // namespace

class HelpMenu : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpMenu, OpensTheGuidesStartPageInTheWindowsLanguage) {
    const QString language = QLatin1String(GetParam());
    TempHome home;
    QTranslator translator;
    if (language != QLatin1String("en")) {
        ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/nightloom_") + language + QStringLiteral(".qm")));
        QCoreApplication::installTranslator(&translator);
    }
    const QDir dir(home.path());
    for (const char* name : {"scan", "work", "web"}) ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
    config::reset_store();
    config::set_scan_folder_path(dir.filePath("scan"));
    config::set_work_folder_path(dir.filePath("work"));
    config::set_web_folder_path(dir.filePath("web"));
    config::save();
    DynamicData live_data;
    live_data.is_first_run = config::setup();
    Controller controller(live_data);
    MainWindow window(controller);
    BrowserStandIn browser;

    window.findChild<QAction*>(QStringLiteral("action_help"))->trigger();

    const QList<QUrl> opened = browser.opened();
    ASSERT_EQ(opened.size(), 1);
    expect_page_exists(opened.front());
    // Run from the build folder, the program finds the source tree's pages.
    const QString expected =
        language == QLatin1String("en") ? QStringLiteral("index.html") : QStringLiteral("index.%1.html").arg(language);
    EXPECT_EQ(opened.front().toLocalFile(), QDir(SOURCE_GUIDE).filePath(expected));
    QCoreApplication::removeTranslator(&translator);
    window.close_without_confirmation();
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpMenu, ::testing::Values("en", "fr", "ru"));

TEST(AboutBox, LinksToTheGuideOpenPagesThatExist) {
    AboutDialog about;
    BrowserStandIn browser;
    int guide_links = 0;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        for (const QString& link : links_of(label->text(), QStringLiteral("href"))) {
            const QUrl url(link);
            if (!url.isRelative()) {
                // Only the other projects' own sites are left on the web.
                EXPECT_EQ(url.scheme(), QStringLiteral("https")) << link.toStdString();
                EXPECT_FALSE(url.host().contains(QStringLiteral("nightloom"))) << link.toStdString();
                continue;
            }
            ++guide_links;
            emit label->linkActivated(link);
            const QList<QUrl> opened = browser.opened(guide_links);
            ASSERT_EQ(opened.size(), guide_links) << link.toStdString();
            expect_page_exists(opened.back());
        }
    }
    EXPECT_GE(guide_links, 4);
}

// Qt's own opening says yes as soon as xdg-open starts: only its end tells that no browser
// took the page. The user is then given the page's path to open by hand.
TEST(UserGuide, WithoutABrowserThePagesPathIsGivenToCopy) {
    const QString start_page =
        user_guide::page_url(QString(), QStringLiteral("en"), QCoreApplication::applicationDirPath()).toLocalFile();
    ASSERT_FALSE(start_page.isEmpty());
    const struct {
        std::optional<int> xdg_open_status;
        const char* why;
    } cases[] = {{3, "xdg-open finds no browser"}, {4, "the browser fails"}, {std::nullopt, "no xdg-open"}};
    for (const auto& c : cases) {
        BrowserStandIn browser(c.xdg_open_status);
        QGuiApplication::clipboard()->clear();
        QString shown;
        bool selectable = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text();
            selectable = box->textInteractionFlags() & Qt::TextSelectableByMouse;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QLatin1String("Copy the address")) button->click();
        });
        answer.start(5);
        user_guide::open(QString());
        QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000);
        EXPECT_TRUE(shown.contains(start_page)) << c.why << ": " << qPrintable(shown);
        EXPECT_TRUE(selectable) << c.why;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), start_page) << c.why;
    }
    // A browser that takes the page says nothing.
    BrowserStandIn browser(0);
    bool boxed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxed = true;
            box->reject();
        }
    });
    watch.start(5);
    user_guide::open(QString());
    EXPECT_EQ(browser.opened().size(), 1);
    QTest::qWait(300);
    EXPECT_FALSE(boxed);
}

TEST(UserGuide, TheInstalledGuideBesideTheProgramComesFirstAndFallsBackToEnglish) {
    QTemporaryDir prefix;
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("share/doc/nightloom/guide")));
    const QDir guide(root.filePath(QStringLiteral("share/doc/nightloom/guide")));
    for (const char* page : {"index.html", "settings.html", "first-night.html", "first-night.fr.html"}) {
        QFile file(guide.filePath(QLatin1String(page)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString program_dir = root.filePath(QStringLiteral("bin"));

    struct Case {
        const char* link;
        const char* language;
        const char* expected;  // relative to the installed guide; empty: no page
    };
    for (const Case& c : {Case{"", "en", "index.html"}, Case{"first-night.html", "fr", "first-night.fr.html"},
                          Case{"first-night.html", "ru", "first-night.html"},
                          Case{"settings.html#port", "fr", "settings.html"}, Case{"missing.html", "en", ""}}) {
        const QUrl url = user_guide::page_url(QLatin1String(c.link), QLatin1String(c.language), program_dir);
        SCOPED_TRACE(c.link);
        if (*c.expected == '\0') {
            EXPECT_TRUE(url.isEmpty());
            continue;
        }
        EXPECT_EQ(url.toLocalFile(), guide.filePath(QLatin1String(c.expected)));
        EXPECT_EQ(url.fragment(), QUrl(QLatin1String(c.link)).fragment());
    }
    // Without an installed guide, a program in its build folder reads the source tree's.
    EXPECT_EQ(user_guide::folder(root.filePath(QStringLiteral("elsewhere"))), QDir::cleanPath(SOURCE_GUIDE));
}

TEST(UserGuide, EveryLinkAndPictureOfItsPagesLeadsToAFileThatExists) {
    const QDir guide(SOURCE_GUIDE);
    const QStringList pages = guide.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        const QString html = read_text(guide.filePath(page));
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"guide.css\""))) << page.toStdString();
        for (const QString& attribute : {QStringLiteral("href"), QStringLiteral("src")}) {
            for (const QString& link : links_of(html, attribute)) {
                const QUrl url(link);
                if (!url.isRelative()) continue;
                SCOPED_TRACE((page + QStringLiteral(" -> ") + link).toStdString());
                const QString target = url.path().isEmpty() ? guide.filePath(page) : guide.filePath(url.path());
                ASSERT_TRUE(QFile::exists(target));
                if (url.hasFragment()) {
                    EXPECT_TRUE(read_text(target).contains(QStringLiteral("id=\"%1\"").arg(url.fragment())));
                }
            }
        }
    }
}
