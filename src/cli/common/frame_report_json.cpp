/*
 * Turns a frame's report into JSON with rounded figures, and prints the reports of a growing log
 * one per line. The printer hears of display updates, not of single reports, so it compares the
 * log's length with its own count of printed reports and catches up on the difference.
 */
#include "frame_report_json.h"

#include "core/json_text.h"

#include <QJsonArray>

#include <cmath>

namespace nightloom::cli {

namespace {
double rounded(double value, double step) { return std::round(value / step) * step; }

QJsonArray array_of(const std::vector<double>& values) {
    QJsonArray array;
    for (const double value : values) array.append(rounded(value, 0.01));
    return array;
}
}  // namespace

QJsonObject frame_report_json(const FrameReport& report) {
    const FrameQuality& quality = report.quality;
    QJsonObject object{{QStringLiteral("verdict"), verdict_code(report.verdict)}};
    if (!report.reason.isEmpty()) object.insert(QStringLiteral("reason"), report.reason);
    if (!report.calibration.isEmpty()) object.insert(QStringLiteral("calibration"), report.calibration);
    object.insert(QStringLiteral("stars"), quality.star_count);
    if (quality.fwhm) object.insert(QStringLiteral("fwhm"), rounded(*quality.fwhm, 0.001));
    if (quality.fwhm_arcsec) object.insert(QStringLiteral("fwhm_arcsec"), rounded(*quality.fwhm_arcsec, 0.001));
    if (quality.eccentricity) object.insert(QStringLiteral("eccentricity"), rounded(*quality.eccentricity, 0.001));
    object.insert(QStringLiteral("background"), array_of(quality.background));
    object.insert(QStringLiteral("noise"), array_of(quality.noise));
    if (quality.match_count) object.insert(QStringLiteral("matches"), *quality.match_count);
    // Both parts must be known, so a reader that finds the key can count on two numbers.
    if (quality.shift_x && quality.shift_y)
        object.insert(QStringLiteral("shift"),
                      QJsonArray{rounded(*quality.shift_x, 0.001), rounded(*quality.shift_y, 0.001)});
    if (quality.rotation) object.insert(QStringLiteral("rotation"), rounded(*quality.rotation, 0.0001));
    if (quality.transparency) object.insert(QStringLiteral("transparency"), rounded(*quality.transparency, 0.001));
    if (quality.transparency_baseline)
        object.insert(QStringLiteral("transparency_baseline"), rounded(*quality.transparency_baseline, 0.001));
    return object;
}

void FrameReportPrinter::update_display(bool image_only) {
    // Leaves _printed as it was, so reports that came in meanwhile are told at the next full
    // update.
    if (image_only) return;
    const std::vector<FrameReport>& reports = _frames.reports();
    // A new session starts a new log.
    if (reports.size() < _printed) _printed = 0;
    // Several reports added between two updates get a line each, and an update without a new
    // report prints nothing.
    for (; _printed < reports.size(); ++_printed) {
        const FrameReport& report = reports[_printed];
        // A list rather than a QJsonObject, which sorts its keys: the frame's name stays in front
        // of the figures.
        JsonMembers line{{QStringLiteral("frame"), report.frame}};
        const QJsonObject figures = frame_report_json(report);
        for (auto member = figures.begin(); member != figures.end(); ++member)
            line.emplace_back(member.key(), member.value());
        std::fprintf(_output, "%s\n", json_object_text(line).toUtf8().constData());
        // Output to a pipe is held back in blocks, so without the flush a reading program would
        // get the reports late.
        std::fflush(_output);
    }
}

}  // namespace nightloom::cli
