/*
 * Presets its check box from the configuration and reports the box's current state, which can be
 * read after the dialog has closed, for as long as the object exists.
 */
#include "session_stop_dialog.h"

#include "dialogs_logger.h"
#include "ui_stop.h"

#include "core/config.h"
#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
}

SessionStopDialog::SessionStopDialog(QWidget* parent) : QDialog(parent), _ui(std::make_unique<Ui_SessionStopDialog>()) {
    NL_TRACE(this, parent);
    _ui->setupUi(this);
    _ui->chk_save->setChecked(config::get_save_on_stop());
}

SessionStopDialog::~SessionStopDialog() = default;

bool SessionStopDialog::save_on_stop() const { return _ui->chk_save->isChecked(); }

}  // namespace nightloom
