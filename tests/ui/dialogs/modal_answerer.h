#pragma once
// Answers the modal windows a tested operation opens, so that the test does not block:
// message boxes are recorded and answered with a key, other dialogs go to a handler.

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QWidget* parent;
};

class ModalAnswerer {
public:
    // key: what the user presses in every message box (Enter takes the default button).
    explicit ModalAnswerer(Qt::Key key = Qt::Key_Enter) : _key(key) {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { answer(); });
        _timer.start();
    }

    // Called with any other modal dialog; it must close the dialog.
    std::function<void(QWidget*)> on_dialog;
    std::vector<SeenBox> boxes;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool()) return;
        modal->setProperty("answered", true);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
            QTest::keyClick(box, _key);
        } else if (on_dialog) {
            on_dialog(modal);
        }
    }

    Qt::Key _key;
    QTimer _timer;
};
