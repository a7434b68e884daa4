#pragma once
// libastrometry's C headers, which carry no C++ linkage guards of their own and define short
// macros (debug, ERROR, Const, likely, ...) that other libraries' headers use as plain names:
// they are taken away again after the declarations that use them. Include this last.

extern "C" {
#include <astrometry/errors.h>
#include <astrometry/index.h>
#include <astrometry/log.h>
#include <astrometry/openngc.h>
#include <astrometry/sip.h>
#include <astrometry/solver.h>
#include <astrometry/starkd.h>
#include <astrometry/starxy.h>
}

#undef ATTRIB_FORMAT
#undef Const
#undef Deprecated
#undef ERROR
#undef Flatten
#undef Inline
#undef Malloc
#undef Must_check
#undef Noinline
#undef Noreturn
#undef Packed
#undef Pure
#undef SYSERROR
#undef Unused
#undef Used
#undef VarUnused
#undef WarnUnusedResult
#undef debug
#undef likely
#undef logdebug
#undef logerr
#undef loglevel
#undef logmsg
#undef logverb
#undef unlikely
#undef nl
#undef number

namespace nightloom::solving {

// Sends the library's own chatter to the debug log instead of the standard output, where the
// command-line tools print their results. Safe to call from any thread, any number of times.
void route_library_log();

}  // namespace nightloom::solving
