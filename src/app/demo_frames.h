#pragma once
// The demonstration's scan folder over a night: only its newest frames are kept.

#include <QString>

namespace nightloom {

// Removes the files of folder but the newest kept by name (the simulator numbers its frames,
// so name order is arrival order); gives how many went.
int remove_all_but_newest(const QString& folder, int kept);

}  // namespace nightloom
