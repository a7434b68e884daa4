#pragma once
// The "save" worker: writes each image of the save queue to the file its destination names,
// and asks for the browsers to be told after each file written into the web folder.

#include "output/image_writer.h"
#include "workers/pipeline.h"

#include <QString>

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

    // The bytes of destination's format for image, encoded once for all the files that want
    // the same pixels in the same format (the web image and the stack image are one picture).
    EncodedImage _encoded(const Image& image);

signals:
    // After each queued image, written or not, from the saver's thread.
    void save_done_signal(const QString& destination, bool written);

private:
    NotifyBrowsers _notify_browsers_about_new_image;
    // The last picture encoded: its pixels (held, so that no other picture can take their
    // place while the bytes stand for them), its format and its bytes. Dropped once the queue
    // is empty: files of one picture are queued together.
    struct LastEncoded {
        cv::Mat pixels;
        QString format;
        std::vector<std::uint8_t> bytes;
    };
    std::optional<LastEncoded> _last_encoded;
};

}  // namespace nightloom
