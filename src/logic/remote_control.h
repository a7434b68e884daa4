#pragma once
// The commands of a paired phone, brought to the GUI thread, checked as the window checks its
// own controls, and carried out as the window's own actions would be; each answered with the
// session's state as the viewer page shows it.

#include "core/json_text.h"
#include "network/remote_command.h"
#include "network/server.h"

#include <QObject>

#include <memory>

namespace nightloom {

class Controller;

// What each command does. The window gives its own (so that it shows the change at once);
// without a window, the controller's are used.
class RemoteActions {
public:
    virtual ~RemoteActions() = default;
    // The command, its value already checked; gives why it could not be done, or a null text.
    virtual QString carry_out(const RemoteCommand& command) = 0;
};

class RemoteControl : public QObject {
    Q_OBJECT
public:
    explicit RemoteControl(Controller& controller);
    ~RemoteControl() override;

    // nullptr gives the controller's own actions back.
    void set_actions(RemoteActions* actions);

    // From the server thread: the command is carried out later on the GUI thread, and the
    // answer goes back through reply.
    void receive(const RemoteCommand& command, const Server::CommandReply& reply);

    // On the GUI thread: checks and carries out the command; the members of the answer.
    JsonMembers carry_out(const RemoteCommand& command);

private:
    // Why the value is not one the window's control could take, or a null text.
    QString _value_problem(const RemoteCommand& command) const;

    Controller& _controller;
    std::unique_ptr<RemoteActions> _own_actions;
    RemoteActions* _actions;
};

}  // namespace nightloom
