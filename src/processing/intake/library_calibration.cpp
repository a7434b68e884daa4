/*
 * Calibrates each frame with masters picked from a folder: a dark is subtracted, then the result
 * is divided by a flat. The frame's figures are matched against the latest scan of the folder, and
 * the chosen file is read and checked against the frame before its arithmetic replaces the image's
 * data. When no master fits or one fails its check, that step leaves the frame as it was and the
 * frame still goes on. The last choice of each kind is remembered between frames, so that it is
 * announced only when it changes.
 */
#include "library_calibration.h"

#include "remove_flat.h"

#include "calibration/pattern_cells.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <QFileInfo>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
const QString FILE_ORIGIN_PREFIX = QStringLiteral("FILE : ");

QString name_of(const LibraryMaster& master) { return QFileInfo(master.facts.path).fileName(); }

// Gives a flat run of 32-bit floats, so that frames of two or three dimensions go through the same
// arithmetic. A matrix with gaps between its rows is cloned first, which packs it.
cv::Mat as_float(const cv::Mat& data) {
    cv::Mat values;
    arrays::flat_view(data.isContinuous() ? data : data.clone()).convertTo(values, CV_32F);
    return values;
}
}  // namespace

// The path is the ticket, or else what follows the prefix of an origin such as "FILE : m31.fits".
// Only a FITS path is read for its figures; for other files, or when that read fails, they come
// from the image.
FrameFacts facts_of_frame(const Image& image) {
    QString path = image.ticket.value_or(QString());
    const QString origin = image.origin.value_or(QString());
    if (path.isEmpty() && origin.startsWith(FILE_ORIGIN_PREFIX)) path = origin.mid(FILE_ORIGIN_PREFIX.size());
    if (!path.isEmpty() && is_fits_path(path)) {
        try {
            return read_frame_facts(path);
        } catch (const CalibrationError&) {
            // The frame was read a moment ago: its figures are then what the image itself tells.
        }
    }
    FrameFacts facts;
    facts.path = path;
    const std::vector<int> sizes = image.dimensions();
    facts.height = sizes.size() > 0 ? sizes[0] : 0;
    facts.width = sizes.size() > 1 ? sizes[1] : 0;
    // A colour image of 3 x 1000 x 1500 holds 4,500,000 values, divided by 1,500,000 gives 3
    // planes. The product is taken in size_t, so a large frame does not overflow int.
    facts.planes = image.data.dims > 2 ? static_cast<int>(image.data.total() / (std::size_t(facts.width) * facts.height)) : 1;
    facts.bayer_pattern = image.bayer_pattern.toUpper();
    if (const auto exposure = image.usable_exposure_time()) facts.exposure = exposure;
    return facts;
}

// Only the part of the dark above the bias is scaled: with a bias of 100, a dark of 300 and a
// scale of 0.5, the reference is 100 + 200 * 0.5 = 200, and a frame value of 1000 becomes 800.
// Without a bias the scale is ignored and the whole dark is subtracted.
cv::Mat subtract_scaled_dark(const cv::Mat& frame, const cv::Mat& dark, const cv::Mat& bias, double scale) {
    cv::Mat reference = as_float(dark);
    if (!bias.empty()) {
        const cv::Mat offset = as_float(bias);
        reference = offset + (reference - offset) * scale;
    }
    cv::Mat values = as_float(frame) - reference;
    // Cut at zero here because a float frame would otherwise keep negative values; an unsigned one
    // would saturate in the conversion below.
    values = cv::max(values, 0.0);
    cv::Mat result;
    values.convertTo(result, frame.depth());
    return result.reshape(1, frame.dims, frame.size.p);
}

// A master file displaces the library only when its switch is on and its path is set; either one
// alone leaves the library in charge of that kind. The conditions read _settings, as the parameter
// has been moved from by then.
LibraryCalibration::LibraryCalibration(IntakeSettings settings)
    : _settings(std::move(settings)),
      _darks(!_settings.calibration_library_path.isEmpty() &&
             !(_settings.subtract_dark && !_settings.master_dark_path.isEmpty())),
      _flats(!_settings.calibration_library_path.isEmpty() &&
             !(_settings.divide_by_flat && !_settings.master_flat_path.isEmpty())) {}

// The reference is to the stored scan, which a later call may replace, so finish with a chosen
// master before calling again.
const std::vector<LibraryMaster>& LibraryCalibration::_masters() {
    // Masters made into the folder during the night are seen at the next frame.
    const QDateTime folder_time = QFileInfo(_settings.calibration_library_path).lastModified();
    // The flag forces the first scan even for a folder that does not exist, whose invalid time
    // would equal a default QDateTime.
    if (!_scanned || folder_time != _scanned_folder_time) {
        _scan = scan_library(_settings.calibration_library_path);
        _scanned = true;
        _scanned_folder_time = folder_time;
        for (const QString& problem : _scan.unreadable) {
            if (_reported.contains(problem)) continue;
            _reported.insert(problem);
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME, QT_TRANSLATE_NOOP("", "Calibration library: {} cannot be read and is skipped"), {problem});
        }
    }
    return _scan.masters;
}

// Announces a choice only when it differs from the last one of its kind. An empty choice is stored
// silently, so master A, A, none, A gives two messages.
void LibraryCalibration::_note_choice(const QString& kind, const QString& choice) {
    if (_last_choice.value(kind) == choice) return;
    _last_choice.insert(kind, choice);
    if (choice.isEmpty()) return;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Calibration library: {} {}"), {kind, choice});
}

void LibraryCalibration::_note_nothing_fits(const QString& kind, const char* warning, const FrameFacts& facts) {
    // Done before the early return, so that a master that fits again later is announced even when
    // this warning is no longer shown.
    _note_choice(kind, {});
    // Once a session: every frame of the night would repeat it.
    if (_reported.contains(kind)) return;
    _reported.insert(kind);
    MESSAGE_HUB.dispatch_warning(LOGGER_NAME, warning, {_settings.calibration_library_path, figures_of(facts)});
}

// Gives the master as read, or null when it cannot be read or differs from the frame in shape or
// Bayer pattern; callers then skip their step.
ImagePtr LibraryCalibration::_applicable(MasterFile& file, const LibraryMaster& master, const Image& image) {
    ImagePtr read = file.read(master.facts.path);
    if (!read) return nullptr;
    if (!image.is_same_shape_as(*read) ||
        read->bayer_pattern.compare(image.bayer_pattern, Qt::CaseInsensitive) != 0) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP("", "Calibration library: {} is {} {} as read, the frame {} {}: it is not applied"),
            {name_of(master), arrays::shape_text(read->data), read->bayer_pattern, arrays::shape_text(image.data),
             image.bayer_pattern});
        return nullptr;
    }
    return read;
}

void LibraryCalibration::_subtract_dark(Image& image, const FrameFacts& facts) {
    const std::optional<DarkChoice> choice =
        choose_dark(facts, _masters(), _settings.calibration_temperature_tolerance);
    if (!choice) {
        _note_nothing_fits(QStringLiteral("dark"),
                           QT_TRANSLATE_NOOP("", "Calibration library: no master dark in {} fits the frames ({}): "
                                                 "they are stacked without dark subtraction"),
                           facts);
        return;
    }
    const ImagePtr dark = _applicable(_dark_file, *choice->dark, image);
    const ImagePtr bias = choice->bias ? _applicable(_bias_file, *choice->bias, image) : nullptr;
    // All or nothing: without its bias, subtract_scaled_dark would ignore the scale and take off
    // the full dark.
    if (!dark || (choice->bias && !bias)) return;
    // The scale is part of the text that _note_choice compares, so the same dark at another scale
    // is announced anew.
    const QString used = choice->bias ? QStringLiteral("%1 scaled by %2 over %3")
                                            .arg(name_of(*choice->dark), QString::number(choice->scale, 'g', 4),
                                                 name_of(*choice->bias))
                                      : name_of(*choice->dark);
    _note_choice(QStringLiteral("dark"), used);
    image.note_calibration(QStringLiteral("dark ") + used);
    image.data = subtract_scaled_dark(image.data, dark->data, bias ? bias->data : cv::Mat(), choice->scale);
}

void LibraryCalibration::_divide_by_flat(Image& image, const FrameFacts& facts) {
    const LibraryMaster* choice = choose_flat(facts, _masters());
    if (!choice) {
        _note_nothing_fits(QStringLiteral("flat"),
                           QT_TRANSLATE_NOOP("", "Calibration library: no master flat in {} fits the frames ({}): "
                                                 "they are stacked without flat division"),
                           facts);
        return;
    }
    const ImagePtr flat = _applicable(_flat_file, *choice, image);
    if (!flat) return;
    // Divided by its median rather than its maximum: a flat normalised to 1 keeps the frame's
    // flux where its light is typical, and one in ADU from another program is brought there.
    if (flat != _levelled_flat) {
        // The median is taken over the whole flat, so it is kept until _flat_file hands over a
        // different image.
        _levelled_flat = flat;
        _flat_level = median_of(as_float(flat->data));
    }
    const float level = _flat_level;
    // Written as a negation so that a NaN level is refused along with zero and negative ones.
    if (!(level > 0)) {
        MESSAGE_HUB.dispatch_warning(LOGGER_NAME,
                                     QT_TRANSLATE_NOOP("", "Calibration library: {} holds no light and is not applied"),
                                     {name_of(*choice)});
        return;
    }
    _note_choice(QStringLiteral("flat"), name_of(*choice));
    image.note_calibration(QStringLiteral("flat ") + name_of(*choice));
    image.data = divide_by_flat(image.data, flat->data, level);
}

ImagePtr LibraryCalibration::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image || (!_darks && !_flats)) return _trace.result(image);
    // Taken once, before the dark changes the data, and shared by both steps. The dark goes first
    // because a flat corrects light, and the dark's signal must be gone before the division.
    const FrameFacts facts = facts_of_frame(*image);
    if (_darks) _subtract_dark(*image, facts);
    if (_flats) _divide_by_flat(*image, facts);
    return _trace.result(image);
}

}  // namespace nightloom
