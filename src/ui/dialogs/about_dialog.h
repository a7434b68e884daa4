#pragma once
// The about box: version, credits, links to the user guide, the licence, the libraries and their
// licences.

#include <QDialog>

#include <memory>

class Ui_AboutDialog;

namespace nightloom {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

private:
    std::unique_ptr<Ui_AboutDialog> _ui;
};

}  // namespace nightloom
