/*
 * Turns one set of session settings into numbered capture files, one per call. The constructor
 * builds the picture sky once, as later frames share it; write_frame then picks a renderer, names
 * the file and hands pixels and header values to the frame writer. It is const and works from the
 * settings and the index alone, so no call has to follow another.
 */
#include "cli/simulator/session.h"

#include "model/filter_stacks.h"

namespace nightloom::simulator {

SimulatedSession::SimulatedSession(SessionSettings settings) : _settings(std::move(settings)) {
    // A named picture wins over the drawn object; with neither, _picture stays null and the stars
    // lie on a plain sky.
    if (!_settings.picture.isEmpty())
        _picture = std::make_unique<PictureSky>(_settings.picture, _settings.field.frame_size);
    else if (_settings.drawn_object)
        _picture = std::make_unique<PictureSky>(deep_sky_object(_settings.field.frame_size, _settings.field.seed));
}

namespace {
// Simulated nights begin at a fixed time, so that the same seed writes the same headers.
const QDateTime NIGHT_START(QDate(2026, 1, 15), QTime(20, 0), Qt::UTC);
// Seconds a camera spends between two exposures (download, dithering).
constexpr double FRAME_GAP = 2.0;
}  // namespace

cv::Vec3f filter_passband(const QString& filter) {
    const QString name = normalised_filter_name(filter);
    if (name == QLatin1String("R")) return {0.9f, 0.05f, 0.0f};
    if (name == QLatin1String("G")) return {0.05f, 0.9f, 0.05f};
    if (name == QLatin1String("B")) return {0.0f, 0.05f, 0.9f};
    if (name == QLatin1String("Ha")) return {0.3f, 0.0f, 0.0f};
    if (name == QLatin1String("SII")) return {0.12f, 0.02f, 0.0f};
    if (name == QLatin1String("OIII")) return {0.0f, 0.12f, 0.1f};
    return {0.34f, 0.33f, 0.33f};
}

QString SimulatedSession::write_frame(const QDir& folder, int frame_index) const {
    const std::optional<CalibrationFrameKind> kind = _settings.calibration;
    const FrameLayout layout = layout_of(_settings.format);
    cv::Mat frame;
    double exposure = EXPOSURE_TIME;
    if (kind) {
        SensorConditions conditions = _settings.sensor;
        // A bias has no exposure, whatever the sensor settings say; the header's value below
        // follows the same choice.
        if (*kind == CalibrationFrameKind::bias) conditions.exposure = 0;
        frame = render_calibration_frame(*kind, _settings.field.frame_size, layout, conditions, frame_index);
        exposure = *kind == CalibrationFrameKind::bias ? 0.0 : _settings.sensor.exposure;
    } else if (!_settings.filter.isEmpty()) {
        const cv::Vec3f passed = filter_passband(_settings.filter);
        // Rendered in three channels because the weights need every colour at each pixel; the 1x3
        // matrix then leaves one channel.
        cv::transform(render_frame(_settings.field, frame_index, FrameLayout::Rgb, _picture.get()), frame,
                      cv::Matx13f(passed[0], passed[1], passed[2]));
    } else {
        frame = render_frame(_settings.field, frame_index, layout, _picture.get());
        if (_settings.through_sensor) {
            SensorConditions conditions = _settings.sensor;
            // The sky levels stand for EXPOSURE_TIME, so the dark signal must build up over that
            // time too.
            conditions.exposure = EXPOSURE_TIME;
            frame = simulator::through_sensor(frame, conditions, frame_index);
        }
    }
    const QString stem = kind ? kind_text(*kind) : QStringLiteral("frame");
    QString path = QDir::cleanPath(folder.absoluteFilePath(
        QStringLiteral("%1_%2").arg(stem).arg(frame_index + _settings.first_number, 4, 10, QLatin1Char('0')) + extension_of(_settings.format)));
    // Start times count from the index: frame 3 at 10 s begins 3 * (10 + 2) = 36 s after
    // NIGHT_START.
    std::optional<CaptureCards> cards;
    if (kind || _settings.through_sensor || !_settings.filter.isEmpty())
        cards = CaptureCards{kind ? kind_text(*kind).toUpper() : QStringLiteral("LIGHT"), _settings.sensor.temperature,
                             _settings.sensor.gain,
                             NIGHT_START.addMSecs(static_cast<qint64>(frame_index * (exposure + FRAME_GAP) * 1000)),
                             _settings.filter};
    // Qualified because the member write_frame hides the free function here.
    simulator::write_frame(frame, _settings.format, exposure, path, cards, _settings.target);
    return path;
}

}  // namespace nightloom::simulator
