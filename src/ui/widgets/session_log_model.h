#pragma once
// The session log's lines for the window's list: the newest MAX_LINES at most (the log file keeps
// the whole night), each line one row of the same height, so that a new line costs the same
// whether the log holds ten lines or a night's worth. With the issues-only filter on, the
// lines that are no issue are hidden, without the view ever holding hidden rows.

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <deque>

namespace nightloom {

class SessionLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 5000;

    explicit SessionLogModel(QObject* parent = nullptr, int max_lines = MAX_LINES);

    // Appends a line, an issue (a warning, an error) or not; the oldest lines go once there are
    // too many.
    void append(const QString& text, bool is_issue);
    void clear();
    // Hides every line that is no issue, or shows them all again.
    void set_issues_only(bool issues_only);

    // Lines held, hidden ones included, oldest first.
    int line_count() const { return static_cast<int>(_lines.size()); }
    const QString& line(int index) const { return _lines[static_cast<std::size_t>(index)].text; }
    bool is_hidden(int index) const { return _hides(_lines[static_cast<std::size_t>(index)]); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The line as shown (its time of day, level and message: the date is the same all night),
    // and whole as tool tip, where a line cut at the list's edge is read in full too.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Line {
        QString text;
        QString shown;
        bool is_issue = false;
    };

    bool _hides(const Line& line) const { return _issues_only && !line.is_issue; }
    // Drops the oldest lines in one step once a tenth more than the limit is held, so that the
    // view is told of removals rarely.
    void _trim();
    std::size_t _line_index_of_row(int row) const;

    const int _max_lines;
    bool _issues_only = false;
    std::deque<Line> _lines;
    std::uint64_t _first_number = 0;   // the number of the oldest line held; lines count from 0
    std::deque<std::uint64_t> _shown;  // the numbers of the lines shown, one per row
};

}  // namespace nightloom
