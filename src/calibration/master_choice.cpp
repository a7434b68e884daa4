/*
 * Picks from a list of masters the dark and the flat that suit a frame. The fits test decides
 * which masters are eligible at all; the choosers then rank those by exposure and temperature, or
 * by date. The results point into the caller's vector, so it must outlive them and stay unchanged
 * while they are in use. figures_of describes the frame in words.
 */
#include "master_choice.h"

#include "calibration/frame_agreement.h"

#include <cmath>
#include <limits>

namespace nightloom {

namespace {

// A figure missing on either side counts as a match, so a camera that writes no gain can still use
// the library.
bool same_figure(const std::optional<double>& a, const std::optional<double>& b) {
    return !a || !b || std::abs(*a - *b) <= 1e-6 * std::max(1.0, std::abs(*a));
}

bool same_exposure(const FrameFacts& frame, const FrameFacts& master) {
    return frame.exposure && master.exposure && std::abs(*frame.exposure - *master.exposure) <= 1e-3 * std::max(1.0, *master.exposure);
}

bool fits(const FrameFacts& frame, const LibraryMaster& master, MasterKind kind) {
    return master.kind == kind && !structure_difference(frame, master.facts) &&
           frame.x_binning == master.facts.x_binning && frame.y_binning == master.facts.y_binning &&
           same_figure(frame.gain, master.facts.gain) && same_figure(frame.offset, master.facts.offset);
}

// How far the master's temperature lies from the frame's; 0 when either does not tell it.
double temperature_distance(const FrameFacts& frame, const FrameFacts& master) {
    return frame.temperature && master.temperature ? std::abs(*frame.temperature - *master.temperature) : 0.0;
}

QString number_text(double value) { return QString::number(value, 'g', 6); }

}  // namespace

std::optional<DarkChoice> choose_dark(const FrameFacts& frame, const std::vector<LibraryMaster>& masters,
                                      double temperature_tolerance) {
    // The bias nearest in temperature, with no tolerance applied. On a tie the earlier master
    // stays, as the comparison is strict.
    const LibraryMaster* bias = nullptr;
    for (const LibraryMaster& master : masters)
        if (fits(frame, master, MasterKind::bias) &&
            (!bias || temperature_distance(frame, master.facts) < temperature_distance(frame, bias->facts)))
            bias = &master;

    const LibraryMaster* same = nullptr;
    const LibraryMaster* scalable = nullptr;
    for (const LibraryMaster& master : masters) {
        if (!fits(frame, master, MasterKind::dark)) continue;
        const double distance = temperature_distance(frame, master.facts);
        // An unknown temperature gives distance 0, so such a master passes and ranks as the
        // nearest.
        if (distance > temperature_tolerance) continue;
        if (same_exposure(frame, master.facts)) {
            if (!same || distance < temperature_distance(frame, same->facts)) same = &master;
        } else if (frame.exposure && master.facts.exposure && *master.facts.exposure > 0) {
            // Called only for masters whose exposure is known and above 0, since it is
            // dereferenced here and later divides the frame's. Temperature decides between equal
            // gaps.
            const auto gap = [&frame](const LibraryMaster* m) { return std::abs(*m->facts.exposure - *frame.exposure); };
            if (!scalable || gap(&master) < gap(scalable) ||
                (gap(&master) == gap(scalable) && distance < temperature_distance(frame, scalable->facts)))
                scalable = &master;
        }
    }
    // A dark of the same exposure beats any scaled one, even one nearer in temperature.
    if (same) return DarkChoice{same, nullptr, 1.0};
    // Without a bias the dark signal cannot be told apart for scaling, so no dark is chosen. A 120
    // s frame with a 300 s dark gets the scale 0.4.
    if (scalable && bias) return DarkChoice{scalable, bias, *frame.exposure / *scalable->facts.exposure};
    return std::nullopt;
}

const LibraryMaster* choose_flat(const FrameFacts& frame, const std::vector<LibraryMaster>& masters) {
    const LibraryMaster* chosen = nullptr;
    for (const LibraryMaster& master : masters) {
        if (!fits(frame, master, MasterKind::flat)) continue;
        // Two blank filters match, but a blank one does not match a named one.
        if (frame.filter.trimmed().compare(master.facts.filter.trimmed(), Qt::CaseInsensitive) != 0) continue;
        // Dust moves: of several flats the newest tells the optics as they are tonight.
        if (!chosen || master.facts.observed.value_or(QDateTime()) > chosen->facts.observed.value_or(QDateTime()))
            chosen = &master;
    }
    return chosen;
}

QString figures_of(const FrameFacts& frame) {
    QStringList figures{frame.size_text()};
    if (!frame.bayer_pattern.isEmpty()) figures << frame.bayer_pattern;
    if (frame.x_binning != 1 || frame.y_binning != 1)
        figures << QStringLiteral("binning %1x%2").arg(frame.x_binning).arg(frame.y_binning);
    if (frame.exposure) figures << number_text(*frame.exposure) + QStringLiteral(" s");
    if (frame.gain) figures << QStringLiteral("gain ") + number_text(*frame.gain);
    if (frame.offset) figures << QStringLiteral("offset ") + number_text(*frame.offset);
    if (frame.temperature) figures << number_text(*frame.temperature) + QStringLiteral(" C");
    if (!frame.filter.isEmpty()) figures << QStringLiteral("filter ") + frame.filter;
    return figures.join(QStringLiteral(", "));
}

}  // namespace nightloom
