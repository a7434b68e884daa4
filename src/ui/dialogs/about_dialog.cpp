/*
 * Sets up the generated form, fills in the program version and selects the page to open on.
 */
#include "about_dialog.h"

#include "dialogs_logger.h"
#include "ui_about.h"

#include "core/trace.h"
#include "model/data.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), _ui(std::make_unique<Ui_AboutDialog>()) {
    NL_TRACE(this, parent);
    _ui->setupUi(this);
    _ui->lblVersionValue->setText(VERSION);
    _ui->tabWidget->setCurrentWidget(_ui->tab);
}

// Defined here, where the form type is complete, as unique_ptr needs.
AboutDialog::~AboutDialog() = default;

}  // namespace nightloom
