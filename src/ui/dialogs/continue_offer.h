#pragma once
// The question at a session's start when the work folder holds a saved session: continue it
// ("Continue M 42: 240 frames, 40 min, 2027-01-03 23:10") or start a new one.

#include "output/session_store.h"

#include <QMessageBox>

namespace nightloom {

class ContinueOffer : public QMessageBox {
    Q_OBJECT
public:
    enum class Choice { continue_saved, new_session, cancel };

    ContinueOffer(const SessionSummary& saved, QWidget* parent = nullptr);
    // "Continue M 42: 240 frames, 40 min, 2027-01-03 23:10", the saved time in local time.
    static QString continue_text(const SessionSummary& saved);
    // Shows the offer and waits for the user's answer; closing it cancels the start.
    Choice ask();

private:
    QPushButton* _continue;
    QPushButton* _new;
};

}  // namespace nightloom
