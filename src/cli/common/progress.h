#pragma once
// How far a long command has got, as one line on the error output redrawn in place:
//   "bench: 12/40 frames, 30%, 0:00:12 elapsed, about 0:00:28 left"
// Shown only while the error output is a terminal, so pipes, files and logs get none of it.

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace nightloom::cli {

class Progress {
public:
    // What is counted ("frames") out of total, for the command named.
    Progress(const char* command, const char* unit, int total);
    // Clears the line, so the shell prompt or an error message starts on a clean line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // done items out of the total; redrawn a few times a second at most, and always at the end.
    void update(int done);
    // Writes one line of the command's own output (a result on the standard output, a
    // warning on the error output) without it being smeared over the progress line.
    void print_line(std::FILE* stream, const QString& line);

private:
    void _draw();
    void _clear();

    const char* _command;
    const char* _unit;
    int _total;
    int _done = 0;
    bool _shown;
    bool _drawn = false;
    QElapsedTimer _started;
    QElapsedTimer _last_drawn;
};

}  // namespace nightloom::cli
