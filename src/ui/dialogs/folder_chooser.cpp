#include "folder_chooser.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>

namespace nightloom {

namespace {
class EnterChooses : public QObject {
public:
    explicit EnterChooses(QFileDialog& dialog) : QObject(&dialog), _dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
        // Through the base class, where accept() is public; the file dialog's own still runs.
        static_cast<QDialog&>(_dialog).accept();
        return true;
    }

private:
    QFileDialog& _dialog;
};
}  // namespace

QString choose_folder(QWidget* parent, const QString& title, const QString& start_folder) {
    QFileDialog dialog(parent, title, start_folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    auto* enter_chooses = new EnterChooses(dialog);
    // The list and the detail view show the folders; the side bar's places keep their Enter.
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            view->installEventFilter(enter_chooses);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace nightloom
