#pragma once
// The "save" worker: writes each image of the save queue to the file its destination names,
// and asks for the browsers to be told after each file written into the web folder.

#include "workers/pipeline.h"

#include <functional>

namespace nightloom {

class ImageSaver : public QueueConsumer {
    Q_OBJECT
public:
    // Called on the saver's thread after each image whose destination lies in the web folder,
    // written or not; it returns once the browsers have been told. The controller hands in its
    // notify_browsers_about_new_image.
    using NotifyBrowsers = std::function<void()>;

    ImageSaver(SignalingQueue& save_queue, NotifyBrowsers notify_browsers_about_new_image);

    // Saves one queued image, then notifies when its destination begins with the web folder
    // path of the settings as they are now.
    void _handle_item(QueueItem item) override;

    // Writes one image and tells the user how it went; true when the file is in place.
    bool _save_image(const Image& image);

signals:
    // After each queued image, written or not, from the saver's thread.
    void save_done_signal(const QString& destination, bool written);

private:
    NotifyBrowsers _notify_browsers_about_new_image;
};

}  // namespace nightloom
