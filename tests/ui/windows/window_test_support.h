#pragma once
// What the main window's tests share: a settings file of their own and live data cleared
// between tests.

#include <QString>

// A settings file in home whose section "main" holds lines ("key = value", one a line).
void write_settings(const QString& home, const QString& lines);

// Live data as at program start: no result, no histogram, nothing stacked, no frame, no issue.
void clear_live_data();
