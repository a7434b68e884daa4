#pragma once
// The newest frames of the session for the Frames panel's table, newest on top: each frame's
// figures and verdict, with the verdict's reason as that cell's tip. It holds at most
// MAX_ROWS reports (the frame log keeps the whole night), and takes in only what changed.

#include "frame_log_follower.h"
#include "model/frame_quality.h"

#include <QAbstractTableModel>

#include <deque>

namespace nightloom {

class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MAX_ROWS = 200;

    // What the user acts on comes first, in sight however narrow the panel: when the frame came,
    // what became of it, and the figures that explain why.
    enum Column {
        TIME,
        VERDICT,
        FWHM,
        STARS,
        TRANSPARENCY,
        SKY,
        FRAME,
        FWHM_ARCSEC,
        ECCENTRICITY,
        NOISE,
        MATCHES,
        SHIFT,
        ROTATION,
        COLUMN_COUNT
    };

    explicit FrameTableModel(QObject* parent = nullptr);

    // The log's changes since the last call; log is the log they were found in.
    void apply(const FrameLog& log, const FrameLogChanges& changes);

    // Verdicts in the window's language, for the table and the tests.
    static QString verdict_text(FrameVerdict verdict);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString _text(const FrameReport& report, int column) const;
    QString _tip(const FrameReport& report, int column) const;

    struct Row {
        std::size_t log_index;
        FrameReport report;
        // Another frame of the log bears its name: its folder is shown too.
        bool name_repeats = false;
    };
    Row _row(const FrameLog& log, std::size_t index) const;
    // Rows whose names came again in the new reports from first_new on show their folder.
    void _mark_repeated_names(const FrameLog& log, std::size_t first_new);
    std::deque<Row> _rows;  // newest first
};

}  // namespace nightloom
