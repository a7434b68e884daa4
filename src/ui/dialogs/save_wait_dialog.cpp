/*
 * Estimates how many saves the processing chain still owes and shows the number until it reaches
 * 0. The dialog counts once while being built, then observes the controller, and each notification
 * runs update_display again; the quit button closes it earlier.
 */
#include "save_wait_dialog.h"

#include "dialogs_logger.h"
#include "ui_save_wait.h"

#include "core/trace.h"
#include "model/live_data.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
}

int count_remaining_saves(const DynamicData& data, bool save_every_image) {
    const int busy_workers = int(data.is_busy(DynamicData::Worker::pre_processor)) +
                             int(data.is_busy(DynamicData::Worker::stacker)) +
                             int(data.is_busy(DynamicData::Worker::post_processor));
    const int queued = data.pre_process_queue.qsize() + data.stacker_queue.qsize() + data.process_queue.qsize();
    const int saves_per_result = save_every_image ? 2 : 1;
    // Only work ahead of the saver is doubled. With the stacker busy, 3 images queued before the
    // saver, the saver busy and 2 entries in its queue, the estimate is (1 + 3) × 2 + 1 + 2 = 11
    // when every image is saved, otherwise 7.
    return (busy_workers + queued) * saves_per_result + int(data.is_busy(DynamicData::Worker::saver)) +
           data.save_queue.qsize();
}

SaveWaitDialog::SaveWaitDialog(Controller& controller, QWidget* parent)
    : QDialog(parent), _controller(controller), _ui(std::make_unique<Ui_SaveWaitDialog>()) {
    NL_TRACE(this, parent);
    _ui->setupUi(this);
    connect(_ui->btn_quit, &QPushButton::clicked, this, &SaveWaitDialog::on_btn_quit_clicked);
    update_display(false);
    _controller.add_model_observer(this);
}

// Also when the user discarded the remaining saves: the controller must not call a dialog
// that is gone.
SaveWaitDialog::~SaveWaitDialog() { _controller.remove_model_observer(this); }

void SaveWaitDialog::update_display(bool image_only) {
    NL_TRACE(this, image_only);
    const int remaining = count_remaining_images();
    _ui->lbl_remaining_saves->setText(QString::number(remaining));
    if (remaining == 0) {
        // Stops observing before closing, so later notifications no longer reach the dialog; the
        // destructor then asks for the removal a second time.
        _controller.remove_model_observer(this);
        close();
    }
}

int SaveWaitDialog::count_remaining_images() const {
    NL_TRACE(this);
    return _trace.result(count_remaining_saves(_controller.live_data(), _controller.get_save_every_image()));
}

void SaveWaitDialog::on_btn_quit_clicked() {
    NL_TRACE(this);
    close();
}

}  // namespace nightloom
