/*
 * Lines get consecutive numbers that stay theirs for as long as they are held, and _shown lists
 * the numbers of the visible ones in ascending order. A row leads to its line by subtracting
 * _first_number, so dropping old lines needs no renumbering. Appending, trimming, clearing and
 * filtering each change both containers together, inside the model's begin and end calls whenever
 * rows change.
 */
#include "session_log_model.h"

#include <QRegularExpression>

#include <algorithm>

namespace nightloom {

namespace {
// "2027-01-04 21:05:09.123456 WARNING : text" becomes "21:05:09 WARNING text"; a line of
// another form is shown as it is.
QString short_form(const QString& line) {
    // The dot also matches line breaks, so a message of several lines is kept whole.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d (\d\d:\d\d:\d\d)(?:\.\d+)? (\S+) *: (.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch()) return line;
    // Padded to the longest level, so that the messages start in one column.
    return match.captured(1) + QLatin1Char(' ') + QStringLiteral("%1").arg(match.captured(2), -7) + QLatin1Char(' ') +
           match.captured(3);
}
}  // namespace

SessionLogModel::SessionLogModel(QObject* parent, int max_lines)
    : QAbstractListModel(parent), _max_lines(std::max(max_lines, 1)) {}

void SessionLogModel::append(const QString& text, bool is_issue) {
    const std::uint64_t number = _first_number + _lines.size();
    const Line line{text, short_form(text), is_issue};
    // A hidden line is stored without telling the view, since no row appears.
    if (_hides(line)) {
        _lines.push_back(line);
    } else {
        const int row = static_cast<int>(_shown.size());
        beginInsertRows(QModelIndex(), row, row);
        _lines.push_back(line);
        _shown.push_back(number);
        endInsertRows();
    }
    _trim();
}

void SessionLogModel::_trim() {
    const std::size_t limit = static_cast<std::size_t>(_max_lines);
    // With a limit of 5000 nothing happens up to 5500 lines; the 5501st drops the oldest 501.
    // Limits below 10 leave no slack and trim at each line too many.
    if (_lines.size() <= limit + limit / 10) return;
    const std::uint64_t new_first = _first_number + (_lines.size() - limit);
    // Counts the rows that go, fewer than the lines when some are hidden. With none, the begin and
    // end calls are skipped, as an empty row range is not valid for them.
    const auto gone = static_cast<int>(std::lower_bound(_shown.begin(), _shown.end(), new_first) - _shown.begin());
    if (gone > 0) beginRemoveRows(QModelIndex(), 0, gone - 1);
    _shown.erase(_shown.begin(), _shown.begin() + gone);
    // Needs the old _first_number, so it is updated only afterwards.
    _lines.erase(_lines.begin(), _lines.begin() + static_cast<std::ptrdiff_t>(new_first - _first_number));
    _first_number = new_first;
    if (gone > 0) endRemoveRows();
}

void SessionLogModel::clear() {
    beginResetModel();
    // Numbering continues after a clear rather than restarting at 0.
    _first_number += _lines.size();
    _lines.clear();
    _shown.clear();
    endResetModel();
}

void SessionLogModel::set_issues_only(bool issues_only) {
    beginResetModel();
    _issues_only = issues_only;
    _shown.clear();
    for (std::size_t index = 0; index < _lines.size(); ++index)
        if (!_hides(_lines[index])) _shown.push_back(_first_number + index);
    endResetModel();
}

int SessionLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_shown.size());
}

std::size_t SessionLogModel::_line_index_of_row(int row) const {
    return static_cast<std::size_t>(_shown[static_cast<std::size_t>(row)] - _first_number);
}

QVariant SessionLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Line& line = _lines[_line_index_of_row(index.row())];
    if (role == Qt::DisplayRole) return line.shown;
    if (role == Qt::ToolTipRole) return line.text;
    return {};
}

}  // namespace nightloom
