#pragma once
// The box on the very first start: what the program needs before a night (a scan folder) and
// a way to watch it work without a telescope at hand.

#include <QMessageBox>

namespace nightloom {

class WelcomeBox : public QMessageBox {
    Q_OBJECT
public:
    enum class Choice { demo, preferences };

    explicit WelcomeBox(QWidget* parent = nullptr);
    // Shows the box and waits; closing it counts as the preferences, which every first start
    // needs sooner or later.
    Choice ask();

private:
    QPushButton* _demo;
};

}  // namespace nightloom
