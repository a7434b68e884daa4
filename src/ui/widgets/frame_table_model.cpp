/*
 * Feeds a table view with the newest frame reports of a log, one row per report. On a change,
 * apply() either rebuilds the rows or patches, prepends and trims them, sending the view the
 * matching model signals. Each row keeps its own copy of the report with its log index, so data()
 * answers without the log. The deque must hold consecutive log indexes, newest first: that is what
 * lets a log index be turned into a row by subtraction. The helpers at the top turn figures into
 * text for cells and tips.
 */
#include "frame_table_model.h"

#include "ui/looks/night_mode.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
// Frames the gate kept out, or that could not be stacked: seen at a glance by day. At night
// the table keeps the night palette's one red.
const QColor NOT_STACKED_COLOUR(0xd0, 0x60, 0x00);

// Without the group separator 12345 stays five digits, not 12,345, which keeps cells narrow and
// "12345/12400/11800" readable. The decimal sign is still the locale's.
QLocale number_locale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString number(double value, int decimals) { return number_locale().toString(value, 'f', decimals); }

// A figure that was not measured leaves its cell blank, so it can't be mistaken for a measured
// 0.00.
QString optional_number(const std::optional<double>& value, int decimals) {
    return value ? number(*value, decimals) : QString();
}

// Sky figures span from fractions (normalised frames) to tens of thousands (16-bit ones):
// about three significant digits, never an exponent.
QString level(double value) {
    // The magnitude picks the decimals, so a negative level is rounded like a positive one: 345.6
    // gives 346, 45.67 gives 45.7 and 0.123 gives 0.12.
    const double size = std::abs(value);
    return number(value, size >= 100 ? 0 : size >= 10 ? 1 : 2);
}

// "1234" for a grey frame, "1200/1310/1100" for a colour one (red, green, blue).
QString levels(const std::vector<double>& planes) {
    QStringList texts;
    for (const double plane : planes) texts << level(plane);
    return texts.join(QLatin1Char('/'));
}

// Names the planes only when there are exactly three, which also guards the indexing below. No
// planes at all give an empty string, and so no tip.
QString levels_tip(const std::vector<double>& planes) {
    if (planes.size() != 3) return levels(planes);
    return QCoreApplication::translate("FrameTableModel", "red %1, green %2, blue %3")
        .arg(level(planes[0]), level(planes[1]), level(planes[2]));
}

}  // namespace

FrameTableModel::FrameTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString FrameTableModel::verdict_text(FrameVerdict verdict) {
    switch (verdict) {
        case FrameVerdict::reference: return QCoreApplication::translate("FrameTableModel", "reference");
        case FrameVerdict::accepted: return QCoreApplication::translate("FrameTableModel", "accepted");
        case FrameVerdict::rejected: return QCoreApplication::translate("FrameTableModel", "rejected");
        case FrameVerdict::failed: return QCoreApplication::translate("FrameTableModel", "failed");
        case FrameVerdict::dropped: return QCoreApplication::translate("FrameTableModel", "dropped");
        case FrameVerdict::duplicate: return QCoreApplication::translate("FrameTableModel", "duplicate");
        case FrameVerdict::late: return QCoreApplication::translate("FrameTableModel", "late");
    }
    // Reached only by a value outside the enumerators above.
    return QString();
}

// Works in a fixed order: changed rows first, while the front row still gives the old numbering,
// then name marks on the old rows, then the new rows on top, then the trim at the bottom. Expects
// first_new to be no greater than the number of reports, as the subtraction below is unsigned.
void FrameTableModel::apply(const FrameLog& log, const FrameLogChanges& changes) {
    const std::vector<FrameReport>& reports = log.reports();
    // After a restart the rows held say nothing about the new log, so every report counts as new.
    const std::size_t first_new = changes.restarted ? 0 : changes.first_new;
    const std::size_t new_count = reports.size() - first_new;
    // More new reports than rows (a first look at a long log): the table starts over.
    if (changes.restarted || new_count >= static_cast<std::size_t>(MAX_ROWS)) {
        beginResetModel();
        _rows.clear();
        // With 500 reports start is 300, and the loop takes 499 down to 300, newest first. With
        // fewer than MAX_ROWS start is 0. The test comes before the decrement takes effect, so the
        // unsigned index is never used below start, even for an empty log.
        const std::size_t start = reports.size() - std::min(reports.size(), static_cast<std::size_t>(MAX_ROWS));
        for (std::size_t index = reports.size(); index-- > start;) _rows.push_back(_row(log, index));
        endResetModel();
        return;
    }
    for (const std::size_t changed : changes.changed) {
        // Rows hold consecutive reports, newest first.
        if (_rows.empty() || changed > _rows.front().log_index || changed < _rows.back().log_index) continue;
        // With log indexes 9 down to 5 in the rows, a change to report 7 lands in row 9 - 7 = 2.
        // Reports newer than the front were skipped above and come in with the insertion; those
        // older than the back have left the table.
        const int row = static_cast<int>(_rows.front().log_index - changed);
        _rows[static_cast<std::size_t>(row)] = _row(log, changed);
        emit dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
    }
    if (new_count == 0) return;
    // Only rows already shown need this: the new ones get their mark from _row() as they are
    // built.
    _mark_repeated_names(log, first_new);
    // The view must hear of the range before the deque changes. Going up through the log with
    // push_front leaves the newest report in row 0.
    beginInsertRows(QModelIndex(), 0, static_cast<int>(new_count) - 1);
    for (std::size_t index = first_new; index < reports.size(); ++index) _rows.push_front(_row(log, index));
    endInsertRows();
    if (_rows.size() > static_cast<std::size_t>(MAX_ROWS)) {
        // The table may exceed MAX_ROWS for a moment: 200 rows and 3 new ones make 203, and rows
        // 200 to 202, the oldest, go. Trimming after the insertion keeps each signal in step with
        // the deque.
        beginRemoveRows(QModelIndex(), MAX_ROWS, static_cast<int>(_rows.size()) - 1);
        _rows.resize(MAX_ROWS);
        endRemoveRows();
    }
}

// Copies the report, so a later change in the log shows only once apply() rebuilds the row. The
// name count is taken over the whole log, so a namesake that has scrolled out of the table still
// counts.
FrameTableModel::Row FrameTableModel::_row(const FrameLog& log, std::size_t index) const {
    const FrameReport& report = log.reports()[index];
    return {index, report, log.name_count(report.frame) > 1};
}

// Only ever sets the mark. Names that occur once are passed over before the rows are searched, so
// the usual new frame costs no scan.
void FrameTableModel::_mark_repeated_names(const FrameLog& log, std::size_t first_new) {
    const std::vector<FrameReport>& reports = log.reports();
    for (std::size_t index = first_new; index < reports.size(); ++index) {
        if (log.name_count(reports[index].frame) < 2) continue;
        for (std::size_t row = 0; row < _rows.size(); ++row) {
            Row& shown = _rows[row];
            if (shown.name_repeats || shown.report.frame != reports[index].frame) continue;
            shown.name_repeats = true;
            // Only the name cell depends on the mark. The loop variable hides the model's index(),
            // hence this->.
            emit dataChanged(this->index(static_cast<int>(row), FRAME), this->index(static_cast<int>(row), FRAME));
        }
    }
}

// A flat table: a valid parent is a cell, and cells have no children.
int FrameTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int FrameTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

// An unmeasured figure gives an empty string, and a shift is shown only when both its axes are
// known.
QString FrameTableModel::_text(const FrameReport& report, int column) const {
    const FrameQuality& quality = report.quality;
    switch (column) {
        case TIME: return report.arrived.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        case FRAME: return report.frame;
        case VERDICT: return verdict_text(report.verdict);
        case FWHM: return optional_number(quality.fwhm, 2);
        case FWHM_ARCSEC: return optional_number(quality.fwhm_arcsec, 2);
        case ECCENTRICITY: return optional_number(quality.eccentricity, 2);
        case STARS: return QString::number(quality.star_count);
        // One figure, as the plot and the gate judge it; the planes are in the tip.
        case SKY: return quality.sky_level() ? level(*quality.sky_level()) : QString();
        case NOISE: return levels(quality.noise);
        case MATCHES: return quality.match_count ? QString::number(*quality.match_count) : QString();
        case SHIFT:
            if (!quality.shift_x || !quality.shift_y) return QString();
            return number(*quality.shift_x, 1) + QStringLiteral(", ") + number(*quality.shift_y, 1);
        case ROTATION: return optional_number(quality.rotation, 2);
        case TRANSPARENCY: return optional_number(quality.transparency, 2);
        default: return QString();
    }
}

// An empty string means no tip; data() turns it into an invalid QVariant.
QString FrameTableModel::_tip(const FrameReport& report, int column) const {
    switch (column) {
        case TIME: return report.identity();
        case FRAME:
            return report.calibration.isEmpty()
                       ? report.identity()
                       : report.identity() + QLatin1Char('\n') +
                             QCoreApplication::translate("FrameTableModel", "Calibrated by %1").arg(report.calibration);
        case VERDICT: return report.reason;
        case SKY: return levels_tip(report.quality.background);
        case NOISE: return levels_tip(report.quality.noise);
        case TRANSPARENCY:
            if (!report.quality.transparency_baseline) return QString();
            return QCoreApplication::translate("FrameTableModel",
                                               "Against this night's first frames, whose stars shine at %1 of "
                                               "the reference's light")
                .arg(number(*report.quality.transparency_baseline, 2));
        default: return QString();
    }
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the deque's present size before it is used as a subscript.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row& row = _rows[static_cast<std::size_t>(index.row())];
    const FrameReport& report = row.report;
    switch (role) {
        case Qt::DisplayRole:
            // A repeated name gets its parent folder in front: a.fits in .../M31 reads
            // "M31/a.fits". With no path the bare name stays.
            if (index.column() == FRAME && row.name_repeats && !report.path.isEmpty())
                return QFileInfo(report.path).dir().dirName() + QLatin1Char('/') + report.frame;
            return _text(report, index.column());
        case Qt::ToolTipRole: {
            const QString tip = _tip(report, index.column());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::TextAlignmentRole:
            // Text columns keep the view's own alignment; figures go to the right so that their
            // digits line up.
            return index.column() == FRAME || index.column() == VERDICT || index.column() == TIME
                       ? QVariant()
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // Night mode is asked at each query, not stored, so a repaint of the view is enough to
            // switch the colour.
            if (index.column() == VERDICT && !is_stacked(report.verdict) && !night_mode::is_active())
                return NOT_STACKED_COLOUR;
            return {};
        default: return {};
    }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows have no header text.
    if (orientation != Qt::Horizontal) return {};
    struct Header {
        const char* title;
        const char* tip;
    };
    // Entries must stand in the order of the Column enum, since the section number is the
    // subscript. The macro only marks the texts for translation; they are looked up at each call
    // below.
    static const Header headers[COLUMN_COUNT] = {
        {QT_TRANSLATE_NOOP("FrameTableModel", "Time"),
         QT_TRANSLATE_NOOP("FrameTableModel", "When the frame came into the scan folder; point at it for the frame")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Verdict"),
         QT_TRANSLATE_NOOP("FrameTableModel", "What became of the frame; point at it for the reason")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "FWHM px"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Star size: the median full width at half maximum, in pixels")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Stars"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Stars found in the frame")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Transp."),
         QT_TRANSLATE_NOOP("FrameTableModel",
                           "Transparency: the light of the stars against the reference frame's; under 1 through "
                           "clouds, haze or dew")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Sky"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Sky background level (grey, or red/green/blue)")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Frame"), QT_TRANSLATE_NOOP("FrameTableModel", "The frame's file name")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "FWHM \u2033"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Star size on the sky, in arcseconds, when the pixel scale is known")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Ecc."),
         QT_TRANSLATE_NOOP("FrameTableModel", "Median eccentricity of the stars: 0 round, towards 1 trailed")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Noise"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Sky noise per pixel (grey, or red/green/blue)")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Matches"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Star patterns matched with the reference frame")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Shift px"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Shift from the reference frame, x and y, in pixels")},
        {QT_TRANSLATE_NOOP("FrameTableModel", "Rot. \u00b0"),
         QT_TRANSLATE_NOOP("FrameTableModel", "Rotation from the reference frame, in degrees")},
    };
    if (section < 0 || section >= COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return QCoreApplication::translate("FrameTableModel", headers[section].title);
    if (role == Qt::ToolTipRole) return QCoreApplication::translate("FrameTableModel", headers[section].tip);
    return {};
}

}  // namespace nightloom
