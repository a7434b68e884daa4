#pragma once
// The window needs a display. Without one (an SSH session, a computer without a screen) the
// toolkit would abort with a text about platform plugins; the user is told instead what was
// missing and what runs without a screen.

namespace nightloom::startup {

// Before the application object is built: ends the program with status 1 and that message
// when no display is set, and makes a display that cannot be opened end it the same way.
void require_display();
// Once the application object exists, the toolkit's messages go their usual way again.
void display_found();

}  // namespace nightloom::startup
