#include "cli/simulator/session.h"

namespace nightloom::simulator {

SimulatedSession::SimulatedSession(SessionSettings settings) : _settings(std::move(settings)) {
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

QString SimulatedSession::write_frame(const QDir& folder, int frame_index) const {
    const std::optional<CalibrationFrameKind> kind = _settings.calibration;
    const FrameLayout layout = layout_of(_settings.format);
    cv::Mat frame;
    double exposure = EXPOSURE_TIME;
    if (kind) {
        SensorConditions conditions = _settings.sensor;
        if (*kind == CalibrationFrameKind::bias) conditions.exposure = 0;
        frame = render_calibration_frame(*kind, _settings.field.frame_size, layout, conditions, frame_index);
        exposure = *kind == CalibrationFrameKind::bias ? 0.0 : _settings.sensor.exposure;
    } else {
        frame = render_frame(_settings.field, frame_index, layout, _picture.get());
        if (_settings.through_sensor) {
            SensorConditions conditions = _settings.sensor;
            conditions.exposure = EXPOSURE_TIME;
            frame = simulator::through_sensor(frame, conditions, frame_index);
        }
    }
    const QString stem = kind ? kind_text(*kind) : QStringLiteral("frame");
    QString path = QDir::cleanPath(folder.absoluteFilePath(
        QStringLiteral("%1_%2").arg(stem).arg(frame_index + _settings.first_number, 4, 10, QLatin1Char('0')) + extension_of(_settings.format)));
    std::optional<CaptureCards> cards;
    if (kind || _settings.through_sensor)
        cards = CaptureCards{kind ? kind_text(*kind).toUpper() : QStringLiteral("LIGHT"), _settings.sensor.temperature,
                             _settings.sensor.gain,
                             NIGHT_START.addMSecs(static_cast<qint64>(frame_index * (exposure + FRAME_GAP) * 1000))};
    simulator::write_frame(frame, _settings.format, exposure, path, cards, _settings.target);
    return path;
}

}  // namespace nightloom::simulator
