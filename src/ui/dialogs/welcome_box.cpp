/*
 * Builds a message box with two buttons and reports which one ended it. The constructor keeps the
 * demo button's pointer and ask() compares the clicked button with it, so whatever is not the demo
 * counts as the preferences.
 */
#include "welcome_box.h"

#include <QCoreApplication>
#include <QPushButton>

namespace nightloom {

WelcomeBox::WelcomeBox(QWidget* parent) : QMessageBox(parent) {
    setIcon(QMessageBox::Information);
    setWindowTitle(QCoreApplication::translate("MainWindow", "Welcome to Nightloom"));
    const QString separator = QStringLiteral("\n\n");
    setText(QCoreApplication::translate("MainWindow", "It appears this is your first use of Nightloom. Welcome !") +
            separator +
            QCoreApplication::translate("MainWindow",
                                        "Nightloom stacks the frames your capture program writes into a folder: "
                                        "the scan folder. Its results go to the work folder.") +
            separator +
            QCoreApplication::translate("MainWindow",
                                        "Try the demo to watch a session on simulated frames, with folders of "
                                        "its own and your settings left alone, or open the preferences to set "
                                        "the Scan and Work folders."));
    _demo = addButton(QCoreApplication::translate("MainWindow", "Try the demo"), QMessageBox::AcceptRole);
    QPushButton* preferences =
        addButton(QCoreApplication::translate("MainWindow", "Open the preferences"), QMessageBox::AcceptRole);
    setDefaultButton(preferences);
    // With two accept buttons Qt finds no escape button by itself. Naming one lets Esc and the
    // window's close button end the box, and clickedButton() then returns it.
    setEscapeButton(preferences);
}

WelcomeBox::Choice WelcomeBox::ask() {
    exec();
    // Both buttons have the same role, so the pointer tells them apart.
    return clickedButton() == _demo ? Choice::demo : Choice::preferences;
}

}  // namespace nightloom
