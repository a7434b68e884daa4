#pragma once
// Confirmation asked before a session with a non-empty stack is stopped, with the choice to
// save a timestamped final result for this one stop.

#include <QDialog>

#include <memory>

class Ui_SessionStopDialog;

namespace nightloom {

class SessionStopDialog : public QDialog {
    Q_OBJECT
public:
    explicit SessionStopDialog(QWidget* parent = nullptr);
    ~SessionStopDialog() override;

    // The check box, which starts from the save_on_stop setting; the setting is never written.
    bool save_on_stop() const;

private:
    std::unique_ptr<Ui_SessionStopDialog> _ui;
};

}  // namespace nightloom
