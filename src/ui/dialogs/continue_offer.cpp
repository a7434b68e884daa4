/*
 * Builds a message box with one button per answer and turns the clicked button into a Choice. The
 * label of the continue button comes from a static function, so other dialogs can describe a saved
 * stack without creating the box.
 */
#include "continue_offer.h"

#include <QCoreApplication>
#include <QPushButton>

#include <cmath>

namespace nightloom {

ContinueOffer::ContinueOffer(const SessionSummary& saved, QWidget* parent) : QMessageBox(parent) {
    setIcon(QMessageBox::Question);
    setWindowTitle(QCoreApplication::translate("ContinueOffer", "Saved session"));
    setText(QCoreApplication::translate("ContinueOffer",
                                        "The work folder holds a saved session. Continue it, or start a new one?"));
    // Both buttons are kept because ask() recognises the answer by comparing pointers.
    _continue = addButton(continue_text(saved), QMessageBox::AcceptRole);
    _new = addButton(QCoreApplication::translate("ContinueOffer", "New session"), QMessageBox::DestructiveRole);
    addButton(QMessageBox::Cancel);
    setDefaultButton(_continue);
}

QString ContinueOffer::continue_text(const SessionSummary& saved) {
    const QString name =
        saved.object.isEmpty() ? QCoreApplication::translate("ContinueOffer", "the last session") : saved.object;
    // The exposure is in seconds and is rounded to whole minutes: 2400 gives 40, and 90 gives 2.
    return QCoreApplication::translate("ContinueOffer", "Continue %1: %2 frames, %3 min, %4")
        .arg(name)
        .arg(saved.frames)
        .arg(static_cast<int>(std::lround(saved.exposure / 60)))
        .arg(saved.saved_at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

ContinueOffer::Choice ContinueOffer::ask() {
    exec();
    // Whatever is not one of the two kept buttons, Escape included, counts as cancel.
    if (clickedButton() == _continue) return Choice::continue_saved;
    if (clickedButton() == _new) return Choice::new_session;
    return Choice::cancel;
}

}  // namespace nightloom
