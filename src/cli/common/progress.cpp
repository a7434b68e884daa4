/*
 * Keeps a status line on the terminal by erasing and rewriting it; other output through print_line
 * takes the line away first and has it drawn again after. Without a terminal nothing is drawn, so
 * there is nothing to clear either.
 */
#include "cli/common/progress.h"

#include "core/text_forms.h"

#include <unistd.h>

namespace nightloom::cli {

namespace {
constexpr qint64 REDRAW_EVERY_MS = 200;
constexpr const char* CLEAR_LINE = "\r\033[K";
}  // namespace

Progress::Progress(const char* command, const char* unit, int total)
    : _command(command), _unit(unit), _total(total), _shown(::isatty(STDERR_FILENO) == 1) {
    _started.start();
    if (_shown) _draw();
}

Progress::~Progress() { _clear(); }

void Progress::update(int done) {
    _done = done;
    // The count is stored before this check, so a skipped redraw loses nothing: the next one shows
    // the newest count.
    if (!_shown || (done < _total && _last_drawn.isValid() && _last_drawn.elapsed() < REDRAW_EVERY_MS)) return;
    _draw();
}

void Progress::print_line(std::FILE* stream, const QString& line) {
    _clear();
    std::fprintf(stream, "%s\n", qPrintable(line));
    std::fflush(stream);
    if (_shown) _draw();
}

void Progress::_draw() {
    const double elapsed_s = _started.elapsed() / 1000.0;
    QString text =
        QStringLiteral("%1: %2/%3 %4").arg(QLatin1String(_command)).arg(_done).arg(_total).arg(QLatin1String(_unit));
    if (_total > 0) text += QStringLiteral(", %1%").arg(100 * _done / _total);
    text += QStringLiteral(", %1 elapsed").arg(format_duration(elapsed_s));
    // Estimated from the average pace: 12 of 40 done in 12 s leaves 28 s. With nothing done there
    // is no pace, and the division would be by zero.
    if (_done > 0 && _done < _total)
        text += QStringLiteral(", about %1 left").arg(format_duration(elapsed_s / _done * (_total - _done)));
    std::fprintf(stderr, "%s%s", CLEAR_LINE, qPrintable(text));
    std::fflush(stderr);
    _drawn = true;
    _last_drawn.start();
}

void Progress::_clear() {
    if (!_drawn) return;
    std::fprintf(stderr, "%s", CLEAR_LINE);
    std::fflush(stderr);
    _drawn = false;
}

}  // namespace nightloom::cli
