// The session log's model: its line limit, hidden lines and what the list view is told.

#include "ui/widgets/session_log_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

// Reads the display text of the visible rows, top to bottom, through the model's public interface
// as a view would. Lines hidden by the filter are therefore absent, and line_count() can be larger
// than the size of this list.
QStringList rows(const SessionLogModel& model) {
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) shown << model.index(row).data().toString();
    return shown;
}

}  // namespace

TEST(SessionLogModel, KeepsTheNewestLinesOnceItHoldsATenthMoreThanItsLimit) {
    SessionLogModel model(nullptr, 20);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < 22; ++i) model.append(QString::number(i), false);
    EXPECT_EQ(model.line_count(), 22) << "a tenth over the limit is allowed";
    EXPECT_EQ(removed.count(), 0);
    model.append(QStringLiteral("22"), false);
    EXPECT_EQ(model.line_count(), 20);
    ASSERT_EQ(removed.count(), 1) << "the oldest lines go in one step";
    // rowsRemoved carries the parent, the first row and the last row, so arguments 1 and 2 give
    // the inclusive range 0 to 2.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(rows(model).first(), QStringLiteral("3"));
    EXPECT_EQ(rows(model).last(), QStringLiteral("22"));
    EXPECT_EQ(model.index(0).data(Qt::ToolTipRole).toString(), QStringLiteral("3"));
}

TEST(SessionLogModel, LinesHiddenByTheIssuesFilterTakeNoRowAndLeaveWithTheOthers) {
    SessionLogModel model(nullptr, 10);
    model.set_issues_only(true);
    // The second argument marks a line as an issue. Even numbers are marked, so six of the eleven
    // lines get a row.
    for (int i = 0; i < 11; ++i) model.append(QStringLiteral("line %1").arg(i), i % 2 == 0);
    EXPECT_EQ(model.line_count(), 11);
    EXPECT_EQ(rows(model), (QStringList{"line 0", "line 2", "line 4", "line 6", "line 8", "line 10"}));
    EXPECT_FALSE(model.is_hidden(0));
    EXPECT_TRUE(model.is_hidden(1));

    // One more is a tenth over the limit: the two oldest go, of which only one had a row.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.append(QStringLiteral("line 11"), true);
    EXPECT_EQ(model.line_count(), 10);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 0) << "line 0 had row 0, line 1 was hidden";
    EXPECT_EQ(rows(model).first(), QStringLiteral("line 2"));
    EXPECT_EQ(rows(model).last(), QStringLiteral("line 11"));

    // Lines hidden so far were kept, so switching the filter off gives all ten a row.
    model.set_issues_only(false);
    EXPECT_EQ(rows(model).size(), 10);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.line_count(), 0);
    // This line is no issue and gets a row only because the filter is off; the append also shows
    // that the model works on after clear().
    model.append(QStringLiteral("after"), false);
    EXPECT_EQ(rows(model), QStringList{QStringLiteral("after")});
}

TEST(SessionLogModel, ShowsTimeLevelAndMessageWithTheWholeLineInTheTip) {
    SessionLogModel model;
    // The row drops the date, the fraction of a second and the colon after the level. Colons
    // within the message must survive, hence "a: b".
    const QString info = QStringLiteral("2027-01-04 21:05:09.123456 INFO    : Start saving: a: b");
    const QString warning = QStringLiteral("2027-01-04 21:05:10 WARNING : Frame rejected");
    // Without a recognisable time the line is shown unchanged.
    const QString other = QStringLiteral("no time on this line");
    for (const QString& line : {info, warning, other}) model.append(line, false);
    EXPECT_EQ(rows(model), QStringList({QStringLiteral("21:05:09 INFO    Start saving: a: b"),
                                        QStringLiteral("21:05:10 WARNING Frame rejected"), other}));
    EXPECT_EQ(model.index(0).data(Qt::ToolTipRole).toString(), info);
    EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), warning);
}
