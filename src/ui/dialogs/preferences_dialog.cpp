/*
 * Fills the preferences form from the stored settings, checks what the user entered and writes it
 * back. The constructor connects the handlers, locks the groups that a running session or web
 * server depends on, then loads the values. While the form is edited, _validate_all_paths only
 * colours borders; nothing is refused before accept, which asks _find_refusal for the first
 * problem and either shows it and stays open or calls _store and closes. The enabled state of the
 * group boxes is shared by both halves: it decides which checks run.
 */
#include "preferences_dialog.h"
#include "folder_chooser.h"

#include "dialogs_logger.h"
#include "message_boxes.h"
#include "preference_checks.h"
#include "ui_prefs.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/setting_table.h"
#include "core/trace.h"
#include "logic/master_checks.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "ui/widgets/calibration_library_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;

// The two borders are hints only. An orange field does not stop the user from accepting; the tests
// behind _find_refusal decide that.
const QString WARNING_STYLE_SHEET = QStringLiteral("border: 1px solid orange");
const QString NORMAL_STYLE_SHEET = QStringLiteral("border: 1px");

// The position in this array is the position in cmb_lang, so a language added to the form needs
// its code at the same place here.
const std::array<QString, 4> LANGUAGE_CODES = {QStringLiteral("sys"), QStringLiteral("en"), QStringLiteral("fr"),
                                               QStringLiteral("ru")};

void set_path_style(QLineEdit* field, bool good) {
    field->setStyleSheet(good ? NORMAL_STYLE_SHEET : WARNING_STYLE_SHEET);
}

// An empty path counts as no folder, so an unset field gets the warning border although the checks
// on accept let it pass.
bool names_folder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Normal border for an existing file, or for an empty path that is not in use.
bool is_good_master_path(const QString& path, bool in_use) {
    return path.isEmpty() ? !in_use : QFileInfo(path).isFile();
}

// findData() gives -1 for a code the list lacks, which leaves nothing selected. _store() then
// reads empty data for the language or Bayer pattern and keeps the stored value.
void select_item_with_code(QComboBox* combo, const QString& code) { combo->setCurrentIndex(combo->findData(code)); }

// The quality gate's choices in the order of the form's list: as the running profile has it,
// always on, off.
constexpr std::array<std::optional<bool>, 3> QUALITY_GATE_CHOICES = {std::nullopt, true, false};

// The spin box offers exactly the values the settings file accepts for the key.
void take_range(QDoubleSpinBox* spin_box, const QString& key) {
    // The key must be one the setting table knows, as the result is dereferenced untested. A
    // setting without a range leaves the spin box as the form made it.
    if (const auto range = config::find_setting(key)->range) spin_box->setRange(range->first, range->second);
}

}  // namespace

PreferencesDialog::PreferencesDialog(const DynamicData& live_data, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui_PrefsDialog>()) {
    NL_TRACE(this, parent);
    _ui->setupUi(this);
    // Before the fields are filled: the handlers copy each path into its tool tip.
    connect(_ui->chk_use_dark, &QCheckBox::toggled, this, &PreferencesDialog::on_chk_use_dark_toggled);
    connect(_ui->chk_use_flat, &QCheckBox::toggled, this, &PreferencesDialog::on_chk_use_flat_toggled);
    connect(_ui->chk_www_own_folder, &QCheckBox::clicked, this, &PreferencesDialog::on_chk_www_own_folder_clicked);
    connect(_ui->ln_scan_folder_path, &QLineEdit::textChanged, this,
            &PreferencesDialog::on_ln_scan_folder_path_textChanged);
    connect(_ui->ln_work_folder_path, &QLineEdit::textChanged, this,
            &PreferencesDialog::on_ln_work_folder_path_textChanged);
    connect(_ui->ln_web_folder_path, &QLineEdit::textChanged, this,
            &PreferencesDialog::on_ln_web_folder_path_textChanged);
    connect(_ui->ln_master_dark_path, &QLineEdit::textChanged, this,
            &PreferencesDialog::on_ln_master_dark_path_textChanged);
    connect(_ui->ln_master_flat_path, &QLineEdit::textChanged, this,
            &PreferencesDialog::on_ln_master_flat_path_textChanged);
    connect(_ui->btn_browse_scan, &QPushButton::clicked, this, &PreferencesDialog::browse_scan);
    connect(_ui->btn_browse_work, &QPushButton::clicked, this, &PreferencesDialog::browse_work);
    connect(_ui->btn_browse_web, &QPushButton::clicked, this, &PreferencesDialog::browse_web);
    connect(_ui->btn_browse_dark, &QPushButton::clicked, this, &PreferencesDialog::browse_dark);
    connect(_ui->btn_browse_flat, &QPushButton::clicked, this, &PreferencesDialog::browse_flat);
    // What a first night needs before anything else.
    _ui->tabWidget->setCurrentWidget(_ui->foldersTab);

    // Both states are read once, when the dialog is built. The folder paths are in use by the
    // session and by the web server, so either one locks pathsBox; with the session stopped and
    // the server running, scannerBox is open while pathsBox and serverBox are locked.
    const bool session_stopped = live_data.session.is_stopped();
    const bool server_running = live_data.web_server_is_running();
    _ui->scannerBox->setEnabled(session_stopped);
    _ui->preprocessBox->setEnabled(session_stopped);
    _ui->pathsBox->setEnabled(session_stopped && !server_running);
    _ui->serverBox->setEnabled(!server_running);

    for (int index = 0; index < int(LANGUAGE_CODES.size()); ++index)
        _ui->cmb_lang->setItemData(index, LANGUAGE_CODES[index]);
    select_item_with_code(_ui->cmb_lang, config::get_lang());
    // The patterns are their own codes: the text of each item is also stored as its data, so the
    // same lookup works as for the languages.
    for (int index = 0; index < _ui->cmb_bayer_pattern->count(); ++index)
        _ui->cmb_bayer_pattern->setItemData(index, _ui->cmb_bayer_pattern->itemText(index));
    select_item_with_code(_ui->cmb_bayer_pattern, config::get_bayer_pattern());

    // Each setText() that changes a field runs its handler at once, while the check boxes below
    // still have the form's defaults. Borders drawn now can be wrong until the validation further
    // down.
    _ui->ln_scan_folder_path->setText(config::get_scan_folder_path());
    _ui->ln_work_folder_path->setText(config::get_work_folder_path());
    _ui->ln_web_folder_path->setText(config::get_web_folder_path());
    _ui->ln_master_dark_path->setText(config::get_master_dark_file_path());
    _ui->ln_master_flat_path->setText(config::get_master_flat_file_path());
    _ui->ln_calibration_library_path->setText(config::get_calibration_library_path());
    show_calibration_library(_ui->tree_library, _ui->ln_calibration_library_path->text());
    _ui->ln_web_server_port->setText(QString::number(config::get_www_server_port_number()));

    _ui->chk_debug_logs->setChecked(config::is_debug_log_on());
    _ui->chk_use_dark->setChecked(config::get_use_master_dark());
    _ui->chk_use_flat->setChecked(config::get_use_master_flat());
    _ui->chk_use_hpr->setChecked(config::get_hot_pixel_remover());
    _ui->chk_save_on_stop->setChecked(config::get_save_on_stop());
    _ui->chk_background_extraction->setChecked(config::get_background_extraction());
    _ui->cmb_background_degree->setCurrentText(QString::number(config::get_background_degree()));
    _ui->chk_save_extracted_fits->setChecked(config::get_save_extracted_fits());
    _show_quality_settings();

    // A stored format the program does not know shows as the default format.
    const QString format = config::get_image_save_format();
    if (format == IMAGE_SAVE_TYPE_PNG)
        _ui->radioSavePng->setChecked(true);
    else if (format == IMAGE_SAVE_TYPE_TIFF)
        _ui->radioSaveTiff->setChecked(true);
    else
        _ui->radioSaveJpeg->setChecked(true);

    // 0 stands for the visual profile and 1 for the photo profile; _store() writes the same two
    // numbers.
    const int profile = config::get_profile();
    _ui->rd_visual_profile->setChecked(profile == 0);
    _ui->rd_photo_profile->setChecked(profile == 1);

    _ui->chk_www_own_folder->setChecked(config::get_www_use_dedicated_folder());
    // The handler is connected to clicked, which setChecked() does not emit, so it is called by
    // hand to show or hide the web folder field.
    on_chk_www_own_folder_clicked(_ui->chk_www_own_folder->isChecked());

    // Only now are all paths and check boxes loaded, so this pass sets the borders that the dialog
    // opens with.
    _validate_all_paths();

    _ui->sld_mem_preserve->setValue(config::get_preserved_mem());
    _ui->chk_stats->setChecked(config::get_send_stats_active());

    connect(_ui->btn_browse_library, &QPushButton::clicked, this, [this] {
        _browse_folder(_ui->ln_calibration_library_path,
                       QCoreApplication::translate("PreferencesDialog", "Select calibration library folder"));
    });
    // The library tree is refreshed when typing ends, not at each key, so half-typed paths are not
    // looked up.
    connect(_ui->ln_calibration_library_path, &QLineEdit::editingFinished, this,
            [this] { show_calibration_library(_ui->tree_library, _ui->ln_calibration_library_path->text()); });
    connect(_ui->ln_calibration_library_path, &QLineEdit::textChanged, this, [this](const QString& text) {
        // This covers a path set while the focus is elsewhere, as after the browse button, when
        // editingFinished does not come. With the focus in the field the handler above does the
        // work.
        if (!_ui->ln_calibration_library_path->hasFocus()) show_calibration_library(_ui->tree_library, text);
    });
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::on_chk_use_dark_toggled(bool checked) {
    NL_TRACE(this, checked);
    // An empty master path is good while its box is clear and bad once it is ticked, so the
    // borders have to be drawn again.
    _validate_all_paths();
}

void PreferencesDialog::on_chk_use_flat_toggled(bool checked) {
    NL_TRACE(this, checked);
    _validate_all_paths();
}

void PreferencesDialog::on_chk_www_own_folder_clicked(bool checked) {
    NL_TRACE(this, checked);
    _ui->ln_web_folder_path->setVisible(checked);
    _ui->btn_browse_web->setVisible(checked);
}

void PreferencesDialog::on_ln_scan_folder_path_textChanged(const QString& text) {
    NL_TRACE(this, text);
    _ui->ln_scan_folder_path->setToolTip(text);
    _validate_all_paths();
}

void PreferencesDialog::on_ln_work_folder_path_textChanged(const QString& text) {
    NL_TRACE(this, text);
    _ui->ln_work_folder_path->setToolTip(text);
    _validate_all_paths();
}

void PreferencesDialog::on_ln_web_folder_path_textChanged(const QString& text) {
    NL_TRACE(this, text);
    _ui->ln_web_folder_path->setToolTip(text);
    _validate_all_paths();
}

void PreferencesDialog::on_ln_master_dark_path_textChanged(const QString& text) {
    NL_TRACE(this, text);
    _ui->ln_master_dark_path->setToolTip(text);
}

void PreferencesDialog::on_ln_master_flat_path_textChanged(const QString& text) {
    NL_TRACE(this, text);
    _ui->ln_master_flat_path->setToolTip(text);
}

void PreferencesDialog::show_folder(SessionFolder folder) {
    NL_TRACE(this);
    QLineEdit* field = _ui->ln_scan_folder_path;
    // Without a folder of its own the web server uses the work folder and the web field is hidden,
    // so a request for the web folder leads to the work field. Scan is the case left over and
    // keeps the first choice.
    if (folder == SessionFolder::work || (folder == SessionFolder::web && !_ui->chk_www_own_folder->isChecked()))
        field = _ui->ln_work_folder_path;
    else if (folder == SessionFolder::web)
        field = _ui->ln_web_folder_path;
    // The tab is changed first, because a field on a hidden page cannot take the focus yet.
    _ui->tabWidget->setCurrentWidget(_ui->foldersTab);
    field->setFocus();
    field->selectAll();
}

void PreferencesDialog::_validate_all_paths() {
    NL_TRACE(this);
    set_path_style(_ui->ln_work_folder_path, names_folder(_ui->ln_work_folder_path->text()));
    set_path_style(_ui->ln_scan_folder_path, names_folder(_ui->ln_scan_folder_path->text()));
    // The web field is hidden while the box is clear, so its border is left as it was.
    if (_ui->chk_www_own_folder->isChecked())
        set_path_style(_ui->ln_web_folder_path, names_folder(_ui->ln_web_folder_path->text()));
    set_path_style(_ui->ln_master_dark_path,
                   is_good_master_path(_ui->ln_master_dark_path->text(), _ui->chk_use_dark->isChecked()));
    set_path_style(_ui->ln_master_flat_path,
                   is_good_master_path(_ui->ln_master_flat_path->text(), _ui->chk_use_flat->isChecked()));
}

QString PreferencesDialog::ask_for_directory_path(const QString& invite, const QString& start_folder) {
    NL_TRACE(this, invite, start_folder);
    // An empty field opens the chooser in the home folder. An empty result means that the user
    // cancelled.
    const QString start = start_folder.isEmpty() ? QDir::homePath() : start_folder;
    return _trace.result(choose_folder(this, invite, start));
}

void PreferencesDialog::_browse_folder(QLineEdit* field, const QString& invite) {
    const QString chosen = ask_for_directory_path(invite, field->text());
    // A cancelled choice leaves the field as it was instead of clearing it.
    if (!chosen.isEmpty()) field->setText(chosen);
    _validate_all_paths();
}

void PreferencesDialog::_browse_file(QLineEdit* field, const QString& invite) {
    const QString chosen =
        QFileDialog::getOpenFileName(this, invite, field->text(), QString(), nullptr, QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty()) field->setText(chosen);
    // The handlers of the two master fields only set tool tips, so this call is what redraws their
    // borders after a choice.
    _validate_all_paths();
}

void PreferencesDialog::browse_scan() {
    NL_TRACE(this);
    _browse_folder(_ui->ln_scan_folder_path, QCoreApplication::translate("PreferencesDialog", "Select scan folder"));
}

void PreferencesDialog::browse_work() {
    NL_TRACE(this);
    _browse_folder(_ui->ln_work_folder_path, QCoreApplication::translate("PreferencesDialog", "Select work folder"));
}

void PreferencesDialog::browse_web() {
    NL_TRACE(this);
    _browse_folder(_ui->ln_web_folder_path, QCoreApplication::translate("PreferencesDialog", "Select web folder"));
}

void PreferencesDialog::browse_dark() {
    NL_TRACE(this);
    _browse_file(_ui->ln_master_dark_path, QCoreApplication::translate("PreferencesDialog", "Select master dark file"));
}

void PreferencesDialog::browse_flat() {
    NL_TRACE(this);
    _browse_file(_ui->ln_master_flat_path, QCoreApplication::translate("PreferencesDialog", "Select master flat file"));
}

void PreferencesDialog::_show_quality_settings() {
    // Ranges before values: a spin box clamps setValue() to the range it has at that moment. With
    // Qt's default upper limit of 99.99, a focal length of 800 would show as 99.99 and be stored
    // so on accept.
    take_range(_ui->spn_quality_fwhm_factor, QStringLiteral("quality_fwhm_factor"));
    take_range(_ui->spn_quality_star_fraction, QStringLiteral("quality_star_fraction"));
    take_range(_ui->spn_quality_background_factor, QStringLiteral("quality_background_factor"));
    take_range(_ui->spn_pixel_size, QStringLiteral("pixel_size_um"));
    take_range(_ui->spn_focal_length, QStringLiteral("focal_length_mm"));
    // The three choices are all the states an optional bool can have, so the search finds one of
    // them. A stored false gives index 2, off.
    const auto gate = std::find(QUALITY_GATE_CHOICES.begin(), QUALITY_GATE_CHOICES.end(), config::get_quality_gate());
    _ui->cmb_quality_gate->setCurrentIndex(static_cast<int>(gate - QUALITY_GATE_CHOICES.begin()));
    _ui->spn_quality_fwhm_factor->setValue(config::get_quality_fwhm_factor());
    _ui->spn_quality_star_fraction->setValue(config::get_quality_star_fraction());
    _ui->spn_quality_background_factor->setValue(config::get_quality_background_factor());
    _ui->spn_pixel_size->setValue(config::get_pixel_size_um());
    _ui->spn_focal_length->setValue(config::get_focal_length_mm());
}

void PreferencesDialog::_store_quality_settings() {
    // The way back from the list position to the value: index 0 gives an empty optional, 1 true, 2
    // false. at() throws on an index outside the array, which includes -1 for no selection.
    config::set_quality_gate(QUALITY_GATE_CHOICES.at(static_cast<std::size_t>(_ui->cmb_quality_gate->currentIndex())));
    config::set_quality_fwhm_factor(_ui->spn_quality_fwhm_factor->value());
    config::set_quality_star_fraction(_ui->spn_quality_star_fraction->value());
    config::set_quality_background_factor(_ui->spn_quality_background_factor->value());
    config::set_pixel_size_um(_ui->spn_pixel_size->value());
    config::set_focal_length_mm(_ui->spn_focal_length->value());
}

// The web folder in effect. _store() saves this text, so without a folder of its own the stored
// web path follows the work folder.
QString PreferencesDialog::_web_folder_text() const {
    return _ui->chk_www_own_folder->isChecked() ? _ui->ln_web_folder_path->text() : _ui->ln_work_folder_path->text();
}

// Only fields the user can change are tested: a group disabled by a running session or
// server keeps its stored values, which may not be refused for something the user cannot mend.
std::optional<PreferencesDialog::Refusal> PreferencesDialog::_find_refusal() {
    NL_TRACE(this);
    if (_ui->serverBox->isEnabled()) {
        const QString port_text = _ui->ln_web_server_port->text();
        const std::optional<int> port = preference_checks::parse_port(port_text);
        if (!port)
            return Refusal{_ui->ln_web_server_port,
                           QCoreApplication::translate(
                               "PreferencesDialog", "Web server port number must be a number between 1024 and 65535"),
                           QT_TRANSLATE_NOOP("", "Port number validation failed : {}")};
        // The stored port is not probed, so a user who came to change something else is not held
        // up by it. Only a new number is tried, after it has passed the range test.
        if (*port != config::get_www_server_port_number() && !preference_checks::is_port_free(*port))
            return Refusal{_ui->ln_web_server_port,
                           fill_placeholders(QCoreApplication::translate(
                                                 "PreferencesDialog", "Port {} is already in use by another program"),
                                             {port_text}),
                           QT_TRANSLATE_NOOP("", "Port number validation failed : {}")};
    }
    // The cheap tests come first and the master files, which have to be read, last. The user sees
    // one problem at a time.
    if (auto refusal = _find_folder_refusal()) return refusal;
    return _find_master_refusal();
}

std::optional<PreferencesDialog::Refusal> PreferencesDialog::_find_folder_refusal() {
    constexpr const char* FOLDER_FAILURE = QT_TRANSLATE_NOOP("", "Folder validation failed : {}");
    // Read even when the scanner group is locked, since the output folders below are compared with
    // it.
    const QString scan_folder = _ui->ln_scan_folder_path->text();
    if (_ui->scannerBox->isEnabled()) {
        if (auto problem = preference_checks::check_existing_folder(I18n::SCAN_FOLDER(), scan_folder))
            return Refusal{_ui->btn_browse_scan, *problem, FOLDER_FAILURE};
    }
    if (!_ui->pathsBox->isEnabled()) return std::nullopt;
    struct OutputFolder {
        const QString& role;
        QLineEdit* field;
        QWidget* browse_button;
    };
    // The work folder is always tested, the web folder only when it is separate; otherwise it is
    // the work folder and would be tested twice.
    std::vector<OutputFolder> folders{{I18n::WORK_FOLDER(), _ui->ln_work_folder_path, _ui->btn_browse_work}};
    if (_ui->chk_www_own_folder->isChecked())
        folders.push_back({I18n::WEB_FOLDER(), _ui->ln_web_folder_path, _ui->btn_browse_web});
    for (const OutputFolder& folder : folders) {
        const QString path = folder.field->text();
        auto problem = preference_checks::check_writable_folder(folder.role, path);
        // Runs only when the folder itself is usable, so the more basic problem is the one
        // reported. With /data/scan as scan folder, /data/scan/out is refused and /data/work
        // passes.
        if (!problem) problem = preference_checks::check_outside_scan_folder(folder.role, path, scan_folder);
        // The refusal names the browse button, so the focus lands on the control that mends the
        // problem.
        if (problem) return Refusal{folder.browse_button, *problem, FOLDER_FAILURE};
    }
    return std::nullopt;
}

std::optional<PreferencesDialog::Refusal> PreferencesDialog::_find_master_refusal() {
    if (!_ui->preprocessBox->isEnabled()) return std::nullopt;
    constexpr const char* MASTER_FAILURE = QT_TRANSLATE_NOOP("", "Master file validation failed : {}");
    QString problem;
    // Kept beyond its own test so that the flat can be compared with it. It stays null when no
    // dark is used, and the size test is then skipped.
    ImagePtr dark;
    if (_ui->chk_use_dark->isChecked()) {
        dark = read_master(QCoreApplication::translate("PreferencesDialog", "master dark"),
                           _ui->ln_master_dark_path->text(), &problem);
        // A null image means the file could not be used as a master, and problem then has the
        // reason for the user.
        if (!dark) return Refusal{_ui->btn_browse_dark, problem, MASTER_FAILURE};
    }
    if (_ui->chk_use_flat->isChecked()) {
        const ImagePtr flat = read_master(QCoreApplication::translate("PreferencesDialog", "master flat"),
                                          _ui->ln_master_flat_path->text(), &problem);
        if (!flat) return Refusal{_ui->btn_browse_flat, problem, MASTER_FAILURE};
        if (dark) {
            if (auto mismatch = check_same_size(*dark, *flat))
                return Refusal{_ui->btn_browse_flat, *mismatch, MASTER_FAILURE};
        }
    }
    return std::nullopt;
}

void PreferencesDialog::_refuse(const Refusal& refusal) {
    NL_TRACE(this, refusal.message);
    // Climbs from the refused widget through its parents until one is a page of the tab widget;
    // indexOf() gives -1 for the others. The page is shown before the box, so the user sees where
    // the value is.
    for (QWidget* tab = refusal.field; tab; tab = tab->parentWidget()) {
        if (_ui->tabWidget->indexOf(tab) >= 0) {
            _ui->tabWidget->setCurrentWidget(tab);
            break;
        }
    }
    error_box(QCoreApplication::translate("PreferencesDialog", "Wrong value"), refusal.message);
    MESSAGE_HUB.dispatch_error(LOGGER_NAME, refusal.log_template, {refusal.message});
    // Only after the error box has closed, since a modal box takes the focus while it is open.
    // Line edits also get their text selected for typing over; a browse button has none.
    refusal.field->setFocus();
    if (auto* line_edit = qobject_cast<QLineEdit*>(refusal.field)) line_edit->selectAll();
}

void PreferencesDialog::accept() {
    NL_TRACE(this);
    // All tests come before the first write, so a refused form changes no setting. Returning
    // without QDialog::accept() keeps the dialog open with the user's entries.
    if (const auto refusal = _find_refusal()) {
        _refuse(*refusal);
        return;
    }
    _store();
    QDialog::accept();
}

void PreferencesDialog::_store() {
    NL_TRACE(this);
    // One label for each setting that is read only at start. It is raised when the new value
    // differs from the stored one, so each comparison below has to come before its setter.
    struct RestartLabel {
        QString text;
        bool raised = false;
    };
    RestartLabel profile_label{QCoreApplication::translate("PreferencesDialog", "Profile")};
    RestartLabel debug_label{QCoreApplication::translate("PreferencesDialog", "Debug logs")};
    RestartLabel language_label{QCoreApplication::translate("PreferencesDialog", "Language")};

    config::set_scan_folder_path(_ui->ln_scan_folder_path->text());
    config::set_work_folder_path(_ui->ln_work_folder_path->text());
    config::set_www_use_dedicated_folder(_ui->chk_www_own_folder->isChecked());
    config::set_web_folder_path(_web_folder_text());
    config::set_use_master_dark(_ui->chk_use_dark->isChecked());
    config::set_master_dark_file_path(_ui->ln_master_dark_path->text());
    config::set_use_master_flat(_ui->chk_use_flat->isChecked());
    config::set_master_flat_file_path(_ui->ln_master_flat_path->text());
    config::set_calibration_library_path(_ui->ln_calibration_library_path->text());
    config::set_hot_pixel_remover(_ui->chk_use_hpr->isChecked());
    config::set_save_on_stop(_ui->chk_save_on_stop->isChecked());
    config::set_background_extraction(_ui->chk_background_extraction->isChecked());
    config::set_background_degree(_ui->cmb_background_degree->currentText().toInt());
    config::set_save_extracted_fits(_ui->chk_save_extracted_fits->isChecked());
    _store_quality_settings();
    // When the server group is open, _find_refusal() has already accepted this text; when it is
    // locked, the field still has the stored number.
    config::set_www_server_port_number(_ui->ln_web_server_port->text().toInt());

    if (_ui->chk_debug_logs->isChecked() != config::is_debug_log_on()) {
        config::set_debug_log(_ui->chk_debug_logs->isChecked());
        debug_label.raised = true;
    }

    for (const auto& [radio, code] :
         {std::pair{_ui->radioSaveJpeg, IMAGE_SAVE_TYPE_JPEG}, std::pair{_ui->radioSavePng, IMAGE_SAVE_TYPE_PNG},
          std::pair{_ui->radioSaveTiff, IMAGE_SAVE_TYPE_TIFF}}) {
        // The radio buttons exclude one another, so the search ends at the checked one. If none
        // were checked, the stored format would stay.
        if (radio->isChecked()) {
            config::set_image_save_format(code);
            break;
        }
    }

    const int profile = _ui->rd_photo_profile->isChecked() ? 1 : 0;
    if (profile != config::get_profile()) {
        profile_label.raised = true;
        config::set_profile(profile);
    }

    const QString lang = _ui->cmb_lang->currentData().toString();
    // Empty data means that no known language is selected; the stored code is then kept and no
    // restart is asked for.
    if (!lang.isEmpty() && lang != config::get_lang()) {
        language_label.raised = true;
        config::set_lang(lang);
    }

    const QString bayer_pattern = _ui->cmb_bayer_pattern->currentData().toString();
    if (!bayer_pattern.isEmpty()) config::set_bayer_pattern(bayer_pattern);

    try {
        // A failed save is reported but does not stop the method: the restart message may still
        // follow, and accept() closes the dialog.
        config::save();
    } catch (const CouldNotSaveConfig& error) {
        error_box(error.message, QStringLiteral("Your settings could not be saved\n\nDetails : ") + error.details);
    }

    QString restart_list;
    // Gives one line for each raised label in this fixed order. With profile and language changed
    // the list is "* Profile", then "* Language", in the user's language; with nothing raised it
    // stays empty and no box appears.
    for (const RestartLabel& label : {profile_label, debug_label, language_label})
        if (label.raised) restart_list += QStringLiteral("* ") + label.text + QLatin1Char('\n');
    if (!restart_list.isEmpty())
        message_box(QCoreApplication::translate("PreferencesDialog", "Restart needed"),
                    QCoreApplication::translate(
                        "PreferencesDialog", "You need to restart Nightloom for these changes to take effect :\n\n") +
                        restart_list);

    config::set_preserved_mem(_ui->sld_mem_preserve->value());
    config::set_send_stats_active(_ui->chk_stats->isChecked());
}

}  // namespace nightloom
