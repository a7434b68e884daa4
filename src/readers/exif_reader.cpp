// Exposure time of camera, JPEG, PNG and TIFF files from their EXIF data, through exiv2.

#include "disk_image_reader.h"

#include "core/text_forms.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <exiv2/exiv2.hpp>
#include <opencv2/core.hpp>

#include <QFile>

#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;
// The ExposureTime tag (0x829A) of the EXIF sub-IFD, in exiv2's naming; some DNG writers put
// it in the first IFD only.
constexpr const char* EXPOSURE_TIME_EXIF_KEYS[] = {"Exif.Photo.ExposureTime", "Exif.Image.ExposureTime"};
constexpr const char* ORIENTATION_EXIF_KEY = "Exif.Image.Orientation";

void prepare_exiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // exiv2 writes its own warnings to the console otherwise; a file without EXIF is normal.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

void _read_exposure_time(Image& image, const Exiv2::ExifData& exif) {
    auto tag = exif.end();
    for (const char* key : EXPOSURE_TIME_EXIF_KEYS)
        if (tag == exif.end() || tag->count() == 0) tag = exif.findKey(Exiv2::ExifKey(key));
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

// Turns the pixels upright as the camera meant them (EXIF orientations 2 to 8), so that a
// camera held on its side gives frames as it showed them.
void _apply_orientation(Image& image, const Exiv2::ExifData& exif) {
    const auto tag = exif.findKey(Exiv2::ExifKey(ORIENTATION_EXIF_KEY));
    if (tag == exif.end() || tag->count() == 0) return;
    const long orientation = tag->toLong(0);
    if (orientation < 2 || orientation > 8) return;
    const bool colour = image.is_color();
    const cv::Mat pixels = image.as_channels();
    cv::Mat upright;
    switch (orientation) {
        case 2: cv::flip(pixels, upright, 1); break;
        case 3: cv::flip(pixels, upright, -1); break;
        case 4: cv::flip(pixels, upright, 0); break;
        case 5: cv::transpose(pixels, upright); break;
        case 6: cv::rotate(pixels, upright, cv::ROTATE_90_CLOCKWISE); break;
        case 7:
            cv::transpose(pixels, upright);
            cv::flip(upright, upright, -1);
            break;
        default: cv::rotate(pixels, upright, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    }
    image.data = colour ? arrays::from_interleaved(upright) : upright;
    NightloomLogAdapter(LOGGER_NAME).debug(QStringLiteral("EXIF orientation %1 applied").arg(orientation));
}

const Exiv2::ExifData& read_exif(const Exiv2::Image::AutoPtr& file) {
    file->readMetadata();
    return file->exifData();
}
}  // namespace

void extract_exifs(Image& image, const QString& image_path) {
    NL_TRACE(&image, image_path);
    prepare_exiv2();
    try {
        const auto file = Exiv2::ImageFactory::open(QFile::encodeName(image_path).toStdString());
        _read_exposure_time(image, read_exif(file));
    } catch (const std::exception&) {
        // No readable EXIF data: the exposure time stays undefined, which is no failure.
    }
}

void extract_exifs(Image& image, const QByteArray& file_bytes) {
    NL_TRACE(&image);
    prepare_exiv2();
    try {
        const auto file = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file_bytes.constData()),
                                                    static_cast<long>(file_bytes.size()));
        const Exiv2::ExifData& exif = read_exif(file);
        _read_exposure_time(image, exif);
        // The JPEG decoder delivers the pixels as stored; a TIFF's orientation is its own decoder's.
        if (file->imageType() == Exiv2::ImageType::jpeg) _apply_orientation(image, exif);
    } catch (const std::exception&) {
    }
}

}  // namespace nightloom
