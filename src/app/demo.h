#pragma once
// `nightloom --demo`: a session on simulated frames for someone without a telescope at hand.
// The command-line companion's simulator writes colour frames, as capture software does,
// into a temporary scan folder; the work and web folders are temporary too. The user's
// settings are read but never written: saves go to a copy in the temporary folder, which is
// removed with everything in it when the demonstration ends.

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace nightloom {

class Demo : public QObject {
    Q_OBJECT
public:
    // Sets up the folders and the settings in memory; call after the settings are read and
    // before the controller is built. Throws NightloomException when no folder can be made.
    Demo();
    // Stops the simulator; the folders go with the object.
    ~Demo() override;

    // Starts writing frames; failures reach the session log.
    void start_frames();

    // Frames kept in the scan folder: a night of them would fill the temporary folder's disk
    // (about 7 GB an hour), and these were stacked long ago.
    static constexpr int KEPT_FRAMES = 100;

private:
    void _on_simulator_finished(int exit_code, QProcess::ExitStatus status);
    void _remove_old_frames();

    QTemporaryDir _root;
    QProcess _simulator;
    QTimer _pruning;
};

}  // namespace nightloom
