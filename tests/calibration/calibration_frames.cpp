/*
 * Renders calibration frames of the simulated sensor, writes them as FITS files and reads such
 * files back as floats for the tests. The mosaic flag sets both the rendered layout and the file
 * format, so the two agree. The frame number goes into the rendering, the file name and the
 * capture time.
 */
#include "calibration_frames.h"

#include "calibration/fits_rows.h"
#include "cli/simulator/frame_writer.h"

namespace calibration_test {

using namespace nightloom;

QStringList write_frames(const QDir& folder, const Frames& frames) {
    QStringList paths;
    const auto layout = frames.mosaic ? simulator::FrameLayout::BayerRggb : simulator::FrameLayout::Grey;
    for (int i = frames.first_index; i < frames.first_index + frames.count; ++i) {
        const cv::Mat frame = simulator::render_calibration_frame(frames.kind, frames.size, layout, frames.conditions, i);
        const QString path = folder.filePath(QStringLiteral("%1_%2.fits").arg(simulator::kind_text(frames.kind)).arg(i));
        // The frame number is also the minute of the capture time, so it has to stay below 60.
        simulator::write_frame(frame, frames.mosaic ? simulator::FrameFormat::FitsRggb : simulator::FrameFormat::Fits,
                               frames.conditions.exposure, path,
                               simulator::CaptureCards{simulator::kind_text(frames.kind).toUpper(),
                                                       frames.conditions.temperature, frames.conditions.gain,
                                                       QDateTime(QDate(2026, 1, 15), QTime(20, i), Qt::UTC)});
        paths << path;
    }
    return paths;
}

cv::Mat read_pixels(const QString& path) {
    const FrameFacts facts = read_frame_facts(path);
    cv::Mat pixels(facts.height * facts.planes, facts.width, CV_32F);
    FitsRows(path).read(0, pixels.rows, facts.width, pixels.ptr<float>());
    return pixels;
}

}  // namespace calibration_test
