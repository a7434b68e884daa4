#include "cli/simulator/session.h"

namespace nightloom::simulator {

SimulatedSession::SimulatedSession(SessionSettings settings) : _settings(std::move(settings)) {
    if (!_settings.picture.isEmpty())
        _picture = std::make_unique<PictureSky>(_settings.picture, _settings.field.frame_size);
    else if (_settings.drawn_object)
        _picture = std::make_unique<PictureSky>(deep_sky_object(_settings.field.frame_size, _settings.field.seed));
}

QString SimulatedSession::write_frame(const QDir& folder, int frame_index) const {
    const cv::Mat frame = render_frame(_settings.field, frame_index, layout_of(_settings.format), _picture.get());
    QString path = QDir::cleanPath(folder.absoluteFilePath(
        QStringLiteral("frame_%1").arg(frame_index + 1, 4, 10, QLatin1Char('0')) + extension_of(_settings.format)));
    simulator::write_frame(frame, _settings.format, EXPOSURE_TIME, path);
    return path;
}

}  // namespace nightloom::simulator
