// Exposure time of camera, JPEG, PNG and TIFF files from their EXIF data, through exiv2.

#include "disk_image_reader.h"

#include "core/text_forms.h"
#include "core/trace.h"

#include <exiv2/exiv2.hpp>

#include <QFile>

#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;
// The ExposureTime tag (0x829A) of the EXIF sub-IFD, in exiv2's naming.
constexpr const char* EXPOSURE_TIME_EXIF_KEY = "Exif.Photo.ExposureTime";

void prepare_exiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // exiv2 writes its own warnings to the console otherwise; a file without EXIF is normal.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

void _read_exposure_time(Image& image, const Exiv2::Image::AutoPtr& file) {
    file->readMetadata();
    const Exiv2::ExifData& exif = file->exifData();
    if (exif.empty()) return;
    const auto tag = exif.findKey(Exiv2::ExifKey(EXPOSURE_TIME_EXIF_KEY));
    if (tag == exif.end() || tag->count() == 0) return;
    const Exiv2::Rational seconds = tag->toRational(0);
    if (seconds.second == 0) return;
    image.exposure_time = static_cast<double>(seconds.first) / seconds.second;
    // A negative time (an unsigned value wrapped) or one of decades is a damaged tag: it would
    // be shown and summed as the frame's exposure.
    if (!image.usable_exposure_time()) {
        NightloomLogAdapter(LOGGER_NAME)
            .info(QStringLiteral("EXIF exposure time %1 s is no camera's: the exposure is unknown")
                      .arg(text_of(image.exposure_time)));
        image.exposure_time = Image::UNDEF_EXP_TIME;
        return;
    }
    NightloomLogAdapter(LOGGER_NAME).debug(QStringLiteral("extracted exposure time: ") + text_of(image.exposure_time));
}
}  // namespace

void extract_exifs(Image& image, const QString& image_path) {
    NL_TRACE(&image, image_path);
    prepare_exiv2();
    try {
        _read_exposure_time(image, Exiv2::ImageFactory::open(QFile::encodeName(image_path).toStdString()));
    } catch (const std::exception&) {
        // No readable EXIF data: the exposure time stays undefined, which is no failure.
    }
}

void extract_exifs(Image& image, const QByteArray& file_bytes) {
    NL_TRACE(&image);
    prepare_exiv2();
    try {
        _read_exposure_time(image,
                            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file_bytes.constData()),
                                                      static_cast<long>(file_bytes.size())));
    } catch (const std::exception&) {
    }
}

}  // namespace nightloom
