#include "temp_home.h"

#include "core/config.h"

TempHome::TempHome() : _previous_home(qgetenv("HOME")) {
    qputenv("HOME", _dir.path().toLocal8Bit());
    nightloom::config::reset_store();
    // A blind solve of a simulated sky that is nowhere searches the index files for as long as
    // it may, beside every session of the test; the tests of solving ask for it.
    nightloom::config::set_plate_solving(false);
}

TempHome::~TempHome() {
    qputenv("HOME", _previous_home);
    nightloom::config::reset_store();
}
