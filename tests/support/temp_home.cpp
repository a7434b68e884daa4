/*
 * Swaps HOME and resets the settings store on entry, and again on exit.
 */
#include "temp_home.h"

#include "core/config.h"

TempHome::TempHome() : _previous_home(qgetenv("HOME")) {
    qputenv("HOME", _dir.path().toLocal8Bit());
    nightloom::config::reset_store();
}

TempHome::~TempHome() {
    qputenv("HOME", _previous_home);
    nightloom::config::reset_store();
}
