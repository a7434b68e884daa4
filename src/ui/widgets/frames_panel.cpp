#include "frames_panel.h"
#include "ui_frames_panel.h"

#include "core/text_forms.h"
#include "frame_table_model.h"
#include "quality_gate_controls.h"

#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace nightloom {

namespace {
// Room for a typical value of each column, in characters: columns are sized once, never from
// their contents, which would make every new row measure all the others.
// The live star size is read from the eyepiece's distance while focusing: well above the counts
// (the night style sheet sizes it alike).
constexpr double LIVE_FWHM_SCALE = 1.6;
// Digits, mostly: counted in the width of a zero, which is at least the average character's.
constexpr int COLUMN_CHARACTERS[FrameTableModel::COLUMN_COUNT] = {8, 8, 5, 4, 4, 6, 22, 5, 4, 12, 4, 11, 5};
constexpr int CELL_PADDING = 12;

// The newest stacked frame's star size, in pixels and, with a known scale, on the sky below, so
// that the large figures leave the table its width: frames kept out are not what the stack gets.
QString live_fwhm_text(const FrameLog& log) {
    const std::vector<FrameReport>& reports = log.reports();
    const auto newest = std::find_if(reports.rbegin(), reports.rend(), [](const FrameReport& report) {
        return is_stacked(report.verdict) && report.quality.fwhm;
    });
    if (newest == reports.rend()) return QCoreApplication::translate("FramesPanel", "FWHM \u2013");
    const FrameQuality& quality = newest->quality;
    const QString pixels = QLocale().toString(*quality.fwhm, 'f', 2);
    if (!quality.fwhm_arcsec) return QCoreApplication::translate("FramesPanel", "FWHM %1 px").arg(pixels);
    return QCoreApplication::translate("FramesPanel", "FWHM %1 px\n%2\u2033")
        .arg(pixels, QLocale().toString(*quality.fwhm_arcsec, 'f', 2));
}
}  // namespace

FramesPanel::FramesPanel(QWidget* parent) : QWidget(parent), _ui(std::make_unique<Ui::FramesPanel>()) {
    _ui->setupUi(this);
    _model = new FrameTableModel(this);
    QTableView* table = _ui->frame_table;
    _form_table_width = table->minimumWidth();
    table->setModel(_model);
    QHeaderView* rows = table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 4);
    QHeaderView* columns = table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    const QFontMetrics metrics = table->fontMetrics();
    int verdict_width = 0;
    for (const FrameVerdict verdict :
         {FrameVerdict::reference, FrameVerdict::accepted, FrameVerdict::rejected, FrameVerdict::failed,
          FrameVerdict::dropped, FrameVerdict::duplicate, FrameVerdict::late})
        verdict_width = std::max(verdict_width, metrics.horizontalAdvance(FrameTableModel::verdict_text(verdict)));
    for (int column = 0; column < FrameTableModel::COLUMN_COUNT; ++column) {
        int width = metrics.horizontalAdvance(QString(COLUMN_CHARACTERS[column], QLatin1Char('0')));
        if (column == FrameTableModel::VERDICT) width = std::max(width, verdict_width);
        // The title whole, in every language.
        columns->resizeSection(column, std::max(width + CELL_PADDING, columns->sectionSizeHint(column)));
    }
    QFont live_font = _ui->lbl_live_fwhm->font();
    live_font.setPointSizeF(live_font.pointSizeF() * LIVE_FWHM_SCALE);
    live_font.setBold(true);
    _ui->lbl_live_fwhm->setFont(live_font);
    // Room for the size on the sky from the start: the panel keeps its height once a field is solved.
    _ui->lbl_live_fwhm->setMinimumHeight(2 * QFontMetrics(live_font).lineSpacing());
    connect(_ui->btn_drop_last_frame, &QPushButton::clicked, this, &FramesPanel::drop_last_frame_requested);
    // Under the star size it judges by. Beside the counts: under the picture the panel is low,
    // and one column of everything would push the plot's time axis out of sight.
    _gate = new QualityGateControls(this);
    _ui->lyt_frame_counts->insertWidget(_ui->lyt_frame_counts->indexOf(_ui->lbl_live_fwhm) + 1, _gate);
    connect(_gate, &QualityGateControls::settings_changed, this, &FramesPanel::quality_gate_changed);
    // Beside the other command on the table, over it.
    _follow = new QPushButton(QCoreApplication::translate("FramesPanel", "follow"), this);
    _follow->setObjectName(QStringLiteral("btn_follow_frames"));
    _follow->setToolTip(QCoreApplication::translate("FramesPanel", "Keep the newest frame in sight as frames arrive"));
    _follow->setCheckable(true);
    _follow->setChecked(true);
    _ui->lyt_frame_buttons->insertWidget(0, _follow);
    connect(_follow, &QPushButton::toggled, table, [table](bool on) {
        if (on) table->scrollToTop();
    });
    _show_counts(FrameLog());
    set_stacked(false);
}

FramesPanel::~FramesPanel() = default;

void FramesPanel::set_stacked(bool stacked) {
    const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (QBoxLayout* layout : {_ui->lyt_frames_panel, _ui->lyt_frame_bar, _ui->lyt_frame_tally, _ui->lyt_frame_views})
        layout->setDirection(direction);
    // Beside the plot the table could be squeezed below the figures a user acts on; one above
    // the other it has the panel's width, which the picture must not lose to it.
    QTableView* table = _ui->frame_table;
    if (stacked) {
        table->setMinimumWidth(_form_table_width);
        return;
    }
    const QHeaderView* columns = table->horizontalHeader();
    table->setMinimumWidth(columns->sectionPosition(FrameTableModel::FRAME) + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width());
}

void FramesPanel::refresh(const FrameLog& log, bool can_drop) {
    _ui->btn_drop_last_frame->setEnabled(can_drop);
    // A stack continued from a file comes without reports: the log changes by this alone.
    _show_night(log);
    const FrameLogChanges changes = _follower.follow(log);
    if (!changes.any(log)) return;
    QTableView* table = _ui->frame_table;
    // Not following, the frame at the top stays there as newer ones come above it.
    const QPersistentModelIndex looked_at = table->indexAt(QPoint(0, 0));
    _model->apply(log, changes);
    // The newest frame is the first row.
    if (_follow->isChecked())
        table->scrollToTop();
    else if (looked_at.isValid())
        table->scrollTo(looked_at, QAbstractItemView::PositionAtTop);
    _ui->frame_plot->apply(log, changes);
    _show_counts(log);
}

void FramesPanel::reload_quality_gate() { _gate->reload(); }

void FramesPanel::show_filter_stacks(const FilterStacks* stacks) {
    QStringList lines;
    if (stacks)
        for (const FilterStack& stack : *stacks)
            lines << QCoreApplication::translate("FramesPanel", "%1: %2 frames, %3")
                         .arg(stack.filter.isEmpty() ? QCoreApplication::translate("FramesPanel", "no filter")
                                                     : stack.filter)
                         .arg(stack.record.frame_count)
                         .arg(format_duration(stack.record.total_exposure));
    _ui->lbl_filter_stacks->setText(lines.join(QLatin1Char('\n')));
    _ui->lbl_filter_stacks->setVisible(!lines.isEmpty());
}

void FramesPanel::_show_counts(const FrameLog& log) {
    _ui->lbl_live_fwhm->setText(live_fwhm_text(log));
    _ui->lbl_frames_accepted->setText(
        QCoreApplication::translate("FramesPanel", "Accepted: %1").arg(log.accepted_count()));
    _ui->lbl_frames_rejected->setText(
        QCoreApplication::translate("FramesPanel", "Rejected: %1").arg(log.rejected_count()));
    _ui->lbl_frames_failed->setText(QCoreApplication::translate("FramesPanel", "Failed: %1").arg(log.failed_count()));
}

void FramesPanel::_show_night(const FrameLog& log) {
    const std::vector<FrameReport>& reports = log.reports();
    // The newest frame whose transparency was measured tells what it was judged against: no
    // search through a long night's log at each refresh.
    auto judged = std::find_if(reports.rbegin(), reports.rend(),
                               [](const FrameReport& report) { return report.quality.transparency.has_value(); });
    if (judged != reports.rend() && !judged->quality.transparency_baseline) judged = reports.rend();
    const std::optional<FrameLog::EarlierNights>& earlier = log.earlier_nights();
    QStringList lines;
    if (earlier)
        lines << QCoreApplication::translate("FramesPanel", "Earlier nights: %1 frames, %2")
                     .arg(earlier->frames)
                     .arg(format_duration(earlier->exposure));
    QString tip;
    if (judged != reports.rend()) {
        const QString light = QLocale().toString(*judged->quality.transparency_baseline, 'f', 2);
        lines << QCoreApplication::translate("FramesPanel", "Judged against tonight's first frames (light %1)")
                     .arg(light);
        tip = QCoreApplication::translate("FramesPanel",
                                          "Tonight's frames are judged against tonight's own first good frames, "
                                          "whose stars shine at %1 of the light of the stack's reference: a night "
                                          "hazier than the first loses no frame, and a passing cloud is still kept "
                                          "out")
                  .arg(light);
    } else if (earlier) {
        lines << QCoreApplication::translate("FramesPanel", "Judged against tonight's first frames");
    }
    _ui->lbl_frames_night->setText(lines.join(QLatin1Char('\n')));
    _ui->lbl_frames_night->setVisible(!lines.isEmpty());
    if (!tip.isEmpty()) _ui->lbl_frames_night->setToolTip(tip);
}

void FramesPanel::changeEvent(QEvent* event) {
    // Night mode changes the style sheet: the verdicts' day colour goes or comes back.
    if (event->type() == QEvent::StyleChange) _ui->frame_table->viewport()->update();
    QWidget::changeEvent(event);
}

}  // namespace nightloom
