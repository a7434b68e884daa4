#pragma once
// A long session under a steady stream of frames, for the endurance benchmark: frames arrive at
// a fixed rate whether or not the chain keeps up, as a camera delivers them all night, and the
// figures tell whether the last frames cost what the first did and whether memory stays flat.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace nightloom {
class Controller;
}

namespace nightloom::cli {

struct SoakSettings {
    int arrivals = 0;        // frames to deliver
    double interval_s = 0;   // from one arrival to the next
    QStringList pool;        // frame files, one for each arrival, delivered in turn
    QString staging_folder;  // beside the scan folder, on the same file system
    QString scan_folder;
    int timeout_s = 3600;  // for the backlog to drain after the last arrival
};

// Why pool cannot feed a run of arrivals frames, if it cannot: the session stacks a frame it has
// seen before only once, so that each arrival needs a frame of its own.
std::optional<QString> soak_pool_problem(const QStringList& pool, int arrivals);

// Feeds the running session of controller and gives the figures: frames arrived, stacked and
// discarded, stacking and reading times of the first and last 100 frames, the time between
// frames stacked one after another, the deepest backlog, and resident memory over time.
// Each arrival is a hard link to a pool file (a copy where links cannot be made), renamed in.
QJsonObject run_soak(Controller& controller, const SoakSettings& settings);

}  // namespace nightloom::cli
