/*
 * Defines VERSION from NIGHTLOOM_BUILT_VERSION, which must expand to a string literal.
 */
#include "program_names.h"

#include "version.h"

namespace nightloom {

const QString VERSION = QStringLiteral(NIGHTLOOM_BUILT_VERSION);

}  // namespace nightloom
