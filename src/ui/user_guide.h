#pragma once
// The user guide that ships with Nightloom: HTML pages installed beside the programs, in
// <prefix>/share/doc/nightloom/guide, or, for a program run from its build folder, the same
// pages in the source tree. Help and the about box open them in the system browser.

#include <QString>
#include <QUrl>

namespace nightloom::user_guide {

// The folder holding the guide for a program that lives in program_dir: the installed pages
// first, then the source tree's; empty when neither has the start page.
QString folder(const QString& program_dir);

// file: URL of a page of the guide, given as a link relative to the guide ("settings.html",
// "about.html#licence"; empty for the start page), in the language's version where the guide
// has one ("first-night.fr.html"), else in English. Empty when the guide or the page is missing.
QUrl page_url(const QString& link, const QString& language, const QString& program_dir);

// The page in the window's language, opened in the system browser; a missing guide is told in
// a warning box, and so is, once it turns out, a missing browser.
void open(const QString& link);

// The warning that no browser could open address (a page's path, or a web address), which
// the user can select or copy.
void tell_no_browser(const QString& title, const QString& address);

}  // namespace nightloom::user_guide
