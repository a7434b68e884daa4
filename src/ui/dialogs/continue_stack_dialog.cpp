/*
 * Lets the user name a saved stack by typing, by choosing a folder or by choosing a FITS file. All
 * three ways end in the text of one line edit, whose change signal runs the check that fills the
 * summary and switches the Continue button. The dialog stores no result of its own: after it is
 * accepted, the caller reads path().
 */
#include "continue_stack_dialog.h"

#include "continue_offer.h"
#include "folder_chooser.h"
#include "output/stack_to_continue.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nightloom {

ContinueStackDialog::ContinueStackDialog(const QString& start_folder, QWidget* parent)
    : QDialog(parent), _start_folder(start_folder) {
    setWindowTitle(QCoreApplication::translate("ContinueStackDialog", "Continue a saved stack"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(QCoreApplication::translate(
        "ContinueStackDialog",
        "Add this night's frames to the stack of another night: a saved session (a work folder or "
        "its session folder) or a linear FITS stack that Nightloom wrote. The new frames are aligned "
        "on its stars, even with the camera turned, and its frame count and exposure go on."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* row = new QGridLayout;
    _path = new QLineEdit;
    _path->setMinimumWidth(380);
    _path->setPlaceholderText(
        QCoreApplication::translate("ContinueStackDialog", "Saved session folder or linear FITS file"));
    auto* folder = new QPushButton(QCoreApplication::translate("ContinueStackDialog", "Folder..."));
    auto* file = new QPushButton(QCoreApplication::translate("ContinueStackDialog", "FITS file..."));
    row->addWidget(_path, 0, 0);
    row->addWidget(folder, 0, 1);
    row->addWidget(file, 0, 2);
    layout->addLayout(row);
    _summary = new QLabel;
    _summary->setObjectName(QStringLiteral("lbl_summary"));
    _summary->setWordWrap(true);
    // The summary can carry an object name or an error text from outside; plain text keeps
    // characters such as < from being taken as markup.
    _summary->setTextFormat(Qt::PlainText);
    layout->addWidget(_summary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    _continue = buttons->addButton(QCoreApplication::translate("ContinueStackDialog", "Continue"),
                                   QDialogButtonBox::AcceptRole);
    // Return in the path field presses the default button.
    _continue->setDefault(true);
    // A path typed and Return continue: no other button takes Return over as it takes the focus.
    for (QPushButton* button : {folder, file, buttons->button(QDialogButtonBox::Cancel)}) button->setAutoDefault(false);
    layout->addWidget(buttons);

    // Connected to textChanged and not textEdited, because set_path changes the text from code and
    // must trigger the check too.
    connect(_path, &QLineEdit::textChanged, this, &ContinueStackDialog::_describe);
    connect(folder, &QPushButton::clicked, this, [this] {
        // Browsing resumes from the path already entered, and from the start folder when there is
        // none.
        const QString chosen =
            choose_folder(this, QCoreApplication::translate("ContinueStackDialog", "Saved session folder"),
                          path().isEmpty() ? _start_folder : path());
        if (!chosen.isEmpty()) set_path(chosen);
    });
    connect(file, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, QCoreApplication::translate("ContinueStackDialog", "Linear FITS stack"), _start_folder,
            QCoreApplication::translate("ContinueStackDialog", "FITS files (*.fits *.fit *.fts)"));
        // An empty result means the user cancelled; the path entered before then stays.
        if (!chosen.isEmpty()) set_path(chosen);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No text has changed yet, so the first summary and the disabled button are set by hand. This
    // needs _summary and _continue to exist already.
    _describe();
}

// Trimmed, so blanks around a pasted path do no harm and a field of blanks counts as empty.
QString ContinueStackDialog::path() const { return _path->text().trimmed(); }

void ContinueStackDialog::set_path(const QString& path) { _path->setText(path); }

// Runs on each change of the text, so half-typed paths pass through here as well and must simply
// end in a problem text.
void ContinueStackDialog::_describe() {
    if (path().isEmpty()) {
        _summary->setText(QCoreApplication::translate("ContinueStackDialog", "Choose the stack to continue."));
        _continue->setEnabled(false);
        return;
    }
    QString problem;
    // Whether a summary comes back decides the text, its colour and the button together; problem
    // is shown only without one.
    const std::optional<SessionSummary> summary = summary_of_stack_to_continue(path(), &problem);
    // The same words as the offer at a start, so that a stack reads the same wherever it is offered.
    _summary->setText(summary ? ContinueOffer::continue_text(*summary) : problem);
    _summary->setStyleSheet(summary ? QString() : QStringLiteral("color: #c0392b"));
    // Disabling the button also stops Return, which QDialog hands to its default button.
    _continue->setEnabled(summary.has_value());
}

}  // namespace nightloom
