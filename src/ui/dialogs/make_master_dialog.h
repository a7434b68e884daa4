#pragma once
// Utilities > Make master: the frames of a folder combined into a master on a thread of its
// own, with its progress, a cancel that leaves nothing behind, and the master written into the
// calibration library by default.

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>

class Ui_MakeMasterDialog;

namespace nightloom {

struct FrameFacts;

class MakeMasterDialog : public QDialog {
    Q_OBJECT
public:
    explicit MakeMasterDialog(QWidget* parent = nullptr);
    ~MakeMasterDialog() override;

    // The master's path suggested for the kind chosen: in the library folder when one is set.
    QString suggested_output() const;

signals:
    // From the working thread; received on the GUI thread.
    void progress_signal(int done, int total);
    void finished_signal(bool made, const QString& text);

private slots:
    void on_btn_make_clicked();
    void on_btn_cancel_clicked();
    void on_btn_close_clicked();
    void on_btn_browse_frames_clicked();
    void on_btn_browse_offset_clicked();
    void on_cmb_kind_currentIndexChanged(int index);

private:
    void _on_progress(int done, int total);
    void _on_finished(bool made, const QString& text);
    void _set_working(bool working);
    void _join();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    std::unique_ptr<Ui_MakeMasterDialog> _ui;
    std::atomic<bool> _cancel{false};
    std::thread _worker;
    bool _working = false;
};

// The figures of a master as one line: kind, frames, exposure, temperature, gain, filter, hot pixels.
QString master_figures_text(const FrameFacts& facts);

}  // namespace nightloom
