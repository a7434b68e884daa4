#pragma once

#include <QFont>
#include <QStringList>

namespace nightloom {

// The first installed family of the list; where none is, the system's fixed-pitch font, so
// that columns of figures and log lines stay aligned.
QFont monospace_font(const QStringList& preferred_families);

}  // namespace nightloom
