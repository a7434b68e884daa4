/*
 * Compares the header figures of frames and masters and puts the first mismatch into words.
 * check_frames_agree measures every frame against the first in the list, beginning with
 * structure_difference and going on to binning, gain and, for some kinds, exposure. The same
 * structure_difference also tells whether a master can be laid over a frame.
 */
#include "frame_agreement.h"

#include <QFileInfo>

#include <cmath>

namespace nightloom {

namespace {

QString number_text(double value) { return QString::number(value, 'g', 6); }

bool differ(const std::optional<double>& a, const std::optional<double>& b) {
    // Both must state a figure for it to be compared: many cameras write no gain at all.
    return a && b && std::abs(*a - *b) > 1e-6 * std::max(1.0, std::abs(*a));
}

}  // namespace

std::optional<QString> structure_difference(const FrameFacts& frame, const FrameFacts& master) {
    if (frame.width != master.width || frame.height != master.height)
        return QStringLiteral("size %1 against %2").arg(frame.size_text(), master.size_text());
    if (frame.planes != master.planes)
        return QStringLiteral("%1 planes against %2").arg(frame.planes).arg(master.planes);
    if (frame.bayer_pattern != master.bayer_pattern)
        return QStringLiteral("Bayer pattern '%1' against '%2'").arg(frame.bayer_pattern, master.bayer_pattern);
    return std::nullopt;
}

void check_frames_agree(MasterKind kind, const std::vector<FrameFacts>& frames) {
    if (frames.empty()) return;
    const FrameFacts& first = frames.front();
    // Flats and biases may differ in exposure; only darks and dark-flats are held to one.
    const bool exposure_matters = kind == MasterKind::dark || kind == MasterKind::dark_flat;
    for (const FrameFacts& frame : frames) {
        // Each later test runs only while difference is empty, so the message names the earliest
        // mismatch in this order.
        std::optional<QString> difference = structure_difference(frame, first);
        if (!difference && (frame.x_binning != first.x_binning || frame.y_binning != first.y_binning))
            difference = QStringLiteral("binning %1x%2 against %3x%4")
                             .arg(frame.x_binning)
                             .arg(frame.y_binning)
                             .arg(first.x_binning)
                             .arg(first.y_binning);
        if (!difference && differ(frame.gain, first.gain))
            difference = QStringLiteral("gain %1 against %2").arg(number_text(*frame.gain), number_text(*first.gain));
        // Unlike gain, an exposure told by one frame and not by the other is a mismatch. If
        // neither tells it, they agree.
        if (!difference && exposure_matters && frame.exposure.has_value() != first.exposure.has_value())
            difference = QStringLiteral("exposure %1 against %2")
                             .arg(frame.exposure ? number_text(*frame.exposure) + QStringLiteral(" s") : "unknown",
                                  first.exposure ? number_text(*first.exposure) + QStringLiteral(" s") : "unknown");
        if (!difference && exposure_matters && differ(frame.exposure, first.exposure))
            difference = QStringLiteral("exposure %1 s against %2 s")
                             .arg(number_text(*frame.exposure), number_text(*first.exposure));
        if (difference)
            throw CalibrationError(QStringLiteral("%1 does not agree with %2: %3")
                                       .arg(QFileInfo(frame.path).fileName(), QFileInfo(first.path).fileName(),
                                            *difference));
    }
}

}  // namespace nightloom
