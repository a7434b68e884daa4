#pragma once
// Shown while the application closes, until the images still in the processing chain are
// saved. It counts again every time the controller tells its observers of a change.

#include "logic/controller.h"
#include "model/live_data.h"

#include <QDialog>

#include <memory>

class Ui_SaveWaitDialog;

namespace nightloom {

// Estimated number of saves still to come: the busy pre-processor, stacker and post-processor
// and their queues (twice when every image is also saved), plus the busy saver and its queue.
int count_remaining_saves(const DynamicData& data, bool save_every_image);

class SaveWaitDialog : public QDialog, public ModelObserver {
    Q_OBJECT
public:
    SaveWaitDialog(Controller& controller, QWidget* parent = nullptr);
    ~SaveWaitDialog() override;

    // Shows the count; at 0 stops observing and closes the dialog.
    void update_display(bool image_only) override;
    int count_remaining_images() const;

private:
    void on_btn_quit_clicked();

    Controller& _controller;
    std::unique_ptr<Ui_SaveWaitDialog> _ui;
};

}  // namespace nightloom
