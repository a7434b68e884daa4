#pragma once
// What the main window's tests share: a settings file of their own.

#include <QString>

// A settings file in home whose section "main" holds lines ("key = value", one a line).
void write_settings(const QString& home, const QString& lines);
