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

// The page in the window's language, opened in the system browser; a missing guide or a
// missing browser is told in a warning box.
void open(const QString& link);

}  // namespace nightloom::user_guide
