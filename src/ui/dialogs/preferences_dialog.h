#pragma once
// Where the user edits every persistent setting except the window's geometry and night mode.
// Nothing is stored until every field holds a value that can work; the settings file is then
// written, and the user learns which changes need a restart.

#include "logic/session_errors.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QLineEdit;
class QWidget;
class Ui_PrefsDialog;

namespace nightloom {

class DynamicData;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    // What may change now follows the live data's session and web server state.
    explicit PreferencesDialog(const DynamicData& live_data, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    // The OK handler: validates, stores, writes the settings file, then closes as accepted.
    // A refused value keeps the dialog open with nothing stored.
    void accept() override;

    // Qt's own folder chooser; the chosen folder, or an empty text when cancelled.
    QString ask_for_directory_path(const QString& invite, const QString& start_folder);

    // Puts the folder's field in front, focused with its text selected, for the user to mend.
    // The web folder is the work folder's unless it has its own.
    void show_folder(SessionFolder folder);

    // Orange border on every path field whose folder or file is missing.
    void _validate_all_paths();

private:
    void on_chk_use_dark_toggled(bool checked);
    void on_chk_use_flat_toggled(bool checked);
    void on_chk_www_own_folder_clicked(bool checked);
    void on_ln_scan_folder_path_textChanged(const QString& text);
    void on_ln_work_folder_path_textChanged(const QString& text);
    void on_ln_web_folder_path_textChanged(const QString& text);
    void on_ln_master_dark_path_textChanged(const QString& text);
    void on_ln_master_flat_path_textChanged(const QString& text);
    void browse_scan();
    void browse_work();
    void browse_web();
    void browse_dark();
    void browse_flat();

    // A value that cannot work: the field to bring back to the user and why.
    struct Refusal {
        QWidget* field;
        QString message;
        const char* log_template;
    };

    std::optional<Refusal> _find_refusal();
    std::optional<Refusal> _find_folder_refusal();
    std::optional<Refusal> _find_master_refusal();
    void _refuse(const Refusal& refusal);
    void _store();
    void _show_quality_settings();
    void _store_quality_settings();
    void _browse_folder(QLineEdit* field, const QString& invite);
    void _browse_file(QLineEdit* field, const QString& invite);
    QString _web_folder_text() const;

    std::unique_ptr<Ui_PrefsDialog> _ui;
};

}  // namespace nightloom
