#pragma once
// The Frames panel: the newest stacked frame's star size in large figures, how many frames the
// session stacked, kept out and could not stack, the newest frames' figures in a table, the
// night's star size and sky level in a plot, the command that takes the last stacked frame out
// again, and the quality gate's own controls. Its layout is the form frames_panel.ui (texts in
// the context "FramesPanel"). It follows the frame log by what changed, so that a
// refresh costs the same after ten frames as after ten thousand.

#include "frame_log_follower.h"
#include "model/image.h"

#include <QWidget>

#include <memory>

namespace Ui {
class FramesPanel;
}

class QPushButton;

namespace nightloom {

class FrameTableModel;
class QualityGateControls;

class FramesPanel : public QWidget {
    Q_OBJECT
public:
    explicit FramesPanel(QWidget* parent = nullptr);
    ~FramesPanel() override;

    // Brings the panel up to date with the log; can_drop enables the drop command.
    void refresh(const FrameLog& log, bool can_drop);
    // Everything one above the other, for a narrow side panel; otherwise side by side, as low
    // as the panels under the picture are.
    void set_stacked(bool stacked);
    // Each filter's frames and exposure, while the stack has stacks per filter (else nothing).
    void show_filter_stacks(const FilterStacks* stacks);
    // Shows the quality gate's settings again, after another window changed them.
    void reload_quality_gate();

signals:
    void drop_last_frame_requested();
    void quality_gate_changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _show_counts(const FrameLog& log);
    // What a stack continued on another night held, and what tonight's frames are judged against.
    void _show_night(const FrameLog& log);

    std::unique_ptr<Ui::FramesPanel> _ui;
    FrameTableModel* _model = nullptr;
    // On: the table keeps the newest frame in sight as frames come, whatever the user scrolled to.
    QPushButton* _follow = nullptr;
    QualityGateControls* _gate = nullptr;
    int _form_table_width = 0;
    FrameLogFollower _follower;
};

}  // namespace nightloom
