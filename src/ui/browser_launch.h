#pragma once
// Opens an address in the user's web browser and finds out when none took it. Qt's own
// opening reports success as soon as xdg-open has started, even when it then finds no
// browser; here xdg-open's exit status decides.

#include <QUrl>

#include <functional>

namespace nightloom {

// Returns at once. on_failure runs later on the GUI thread when no browser could open url:
// xdg-open missing, or ending in failure within a few seconds. A browser that xdg-open runs
// in the foreground keeps it running as long as it is open: that is success.
void open_in_browser(const QUrl& url, const std::function<void()>& on_failure);

}  // namespace nightloom
