#pragma once
// Session > "Continue a saved stack...": the choice of a stack of another night to add this
// night's frames to, a saved session folder or a linear FITS stack, with what it holds.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nightloom {

class ContinueStackDialog : public QDialog {
    Q_OBJECT
public:
    // Starts in start_folder (the work folder, where saved sessions are).
    ContinueStackDialog(const QString& start_folder, QWidget* parent = nullptr);

    QString path() const;
    // Takes the path as if typed, and tells what it holds.
    void set_path(const QString& path);

private:
    void _describe();

    QString _start_folder;
    QLineEdit* _path;
    QLabel* _summary;
    QPushButton* _continue;
};

}  // namespace nightloom
