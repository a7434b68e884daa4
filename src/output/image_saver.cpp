#include "image_saver.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "output/image_writer.h"
#include "output/linear_fits_writer.h"
#include "output/web_preview.h"

#include <QFileInfo>

#include <future>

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
    // The small twin is encoded beside the picture, on a thread of its own: both take a while
    // and neither needs the other.
    const QString preview = web_preview_path_for(destination);
    std::future<EncodedImage> preview_encoded;
    if (!preview.isNull())
        preview_encoded = std::async(std::launch::async, [&record = *image] { return encode_web_preview(record); });
    const bool written = _save_image(*image);
    // The small twin goes out with the same notice, so that no browser loads a stale one; it
    // replaces the last one only beside a new picture.
    if (preview_encoded.valid()) {
        const EncodedImage encoded = preview_encoded.get();
        if (written) {
            const WriteOutcome outcome =
                encoded.outcome.success ? write_encoded_file(encoded.bytes, preview) : encoded.outcome;
            if (!outcome.success)
                MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Failed to save image : {}"),
                                           {preview + QStringLiteral(" : ") + outcome.details});
        }
    }
    if (_queue.empty()) _last_encoded.reset();
    if (destination.trimmed().startsWith(config::get_web_folder_path()) && _notify_browsers_about_new_image)
        _notify_browsers_about_new_image();
    emit save_done_signal(destination, written);
}

EncodedImage ImageSaver::_encoded(const Image& image) {
    const QString& destination = *image.destination;
    const QString format = QFileInfo(destination).suffix();
    const cv::Mat& pixels = image.data;
    if (_last_encoded && _last_encoded->format == format && _last_encoded->pixels.data == pixels.data &&
        _last_encoded->pixels.u == pixels.u && arrays::shape(_last_encoded->pixels) == arrays::shape(pixels) &&
        _last_encoded->pixels.type() == pixels.type())
        return {_last_encoded->bytes, {true, QString()}};
    EncodedImage encoded = encode_image_file(image, destination);
    if (encoded.outcome.success)
        _last_encoded = LastEncoded{pixels, format, encoded.bytes};
    else
        _last_encoded.reset();
    return encoded;
}

bool ImageSaver::_save_image(const Image& image) {
    NL_TRACE(this, &image);
    const QString& destination = *image.destination;  // the caller makes sure of it
    WriteOutcome outcome{false, QString()};
    if (destination.endsWith(QStringLiteral(".fits"))) {
        outcome = write_linear_fits(image, destination);
    } else {
        const EncodedImage encoded = _encoded(image);
        outcome = encoded.outcome.success ? write_encoded_file(encoded.bytes, destination) : encoded.outcome;
    }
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
