#include "image_saver.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "output/image_writer.h"
#include "output/linear_fits_writer.h"
#include "output/web_preview.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.output";
}  // namespace

ImageSaver::ImageSaver(SignalingQueue& save_queue, NotifyBrowsers notify_browsers_about_new_image)
    : QueueConsumer(QString::fromLatin1(QT_TRANSLATE_NOOP("", "save")), save_queue),
      _notify_browsers_about_new_image(std::move(notify_browsers_about_new_image)) {
    NL_TRACE(this);
}

void ImageSaver::_handle_item(QueueItem item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return;
    if (!image->destination) {
        NightloomLogAdapter(LOGGER_NAME)
            .error(QStringLiteral("An image to save came without a destination: ") + image->to_text());
        return;
    }
    const QString& destination = *image->destination;
    // The pixels may be shared with the result on screen; the writers only read them and make
    // their own converted array, so no copy of the record is needed to keep the screen intact.
    const bool written = _save_image(*image);
    // The small twin goes out with the same notice, so that no browser loads a stale one.
    if (const QString preview = web_preview_path_for(destination); written && !preview.isNull()) {
        const WriteOutcome outcome = write_web_preview(image->data, preview);
        if (!outcome.success)
            MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Failed to save image : {}"),
                                       {preview + QStringLiteral(" : ") + outcome.details});
    }
    if (destination.trimmed().startsWith(config::get_web_folder_path()) && _notify_browsers_about_new_image)
        _notify_browsers_about_new_image();
    emit save_done_signal(destination, written);
}

bool ImageSaver::_save_image(const Image& image) {
    NL_TRACE(this, &image);
    const QString& destination = *image.destination;  // the caller makes sure of it
    const WriteOutcome outcome = destination.endsWith(QStringLiteral(".fits"))
                                     ? write_linear_fits(image, destination)
                                     : write_image_file(image.data, destination);
    if (outcome.success) {
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Image saved : {}"), {destination});
    } else {
        const QString details =
            outcome.details.trimmed().isEmpty() ? QString() : QStringLiteral(" : ") + outcome.details;
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Failed to save image : {}"),
                                   {destination + details});
    }
    return _trace.result(outcome.success);
}

}  // namespace nightloom
