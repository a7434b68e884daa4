#include "about_dialog.h"

#include "dialogs_logger.h"
#include "ui_about.h"

#include "core/trace.h"
#include "model/program_names.h"
#include "ui/browser_launch.h"
#include "ui/looks/night_mode.h"
#include "ui/user_guide.h"

#include <QLabel>
#include <QUrl>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), _ui(std::make_unique<Ui_AboutDialog>()) {
    NL_TRACE(this, parent);
    _ui->setupUi(this);
    _ui->lblVersionValue->setText(VERSION);
    _ui->tabWidget->setCurrentWidget(_ui->tab);
    // Links relative to the user guide open the pages installed with Nightloom; the credits'
    // links lead to the other projects' own sites.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [this](const QString& link) {
            if (QUrl(link).isRelative())
                user_guide::open(link);
            else
                // Told later, maybe after this box has gone.
                open_in_browser(QUrl(link),
                                [title = windowTitle(), link] { user_guide::tell_no_browser(title, link); });
        });
    }
    // The links take the night palette's red; the colourful logo must follow.
    if (night_mode::is_active())
        _ui->logo->setPixmap(QPixmap::fromImage(night_mode::red_tinted(_ui->logo->pixmap().toImage())));
}

// Defined here, where the form type is complete, as unique_ptr needs.
AboutDialog::~AboutDialog() = default;

}  // namespace nightloom
