#pragma once
// Everything a stack needs to go on exactly as it would have: the accumulator and its
// coverage, what the clipping has learned of the frames' noise, the reference's stars and
// light, and the quality gate's memory. Arrays are shared with the stacker, which never
// writes into an array once a frame's result is committed, so taking one costs no copy.

#include "frame_measures.h"
#include "model/frame_quality.h"
#include "model/image.h"
#include "quality_gate.h"
#include "target_change.h"

#include <stelmatch/stelmatch.h>

#include <QMetaType>

#include <map>
#include <optional>
#include <vector>

namespace nightloom {

struct SavedStack {
    cv::Mat pixels;  // the linear stack: rows by columns, or 3 planes of them
    cv::Mat counts;  // 16-bit, rows by columns: the frames that covered each pixel
    // The reference's search plane while some subset's stars are still to be found; else empty.
    cv::Mat reference_plane;
    std::vector<double> noise_variance_sum;  // per plane
    int measured_frames = 0;
    int size = 0;
    StackRecord record;
    std::map<double, stelmatch::ControlPoints> reference_stars;  // per subset ratio
    std::optional<stelmatch::AnchorStars> reference_anchors;
    FrameReport reference_report;
    std::vector<StarLight> reference_light;
    QualityGate::Memory gate;
    QString object;  // the target its frames name (OBJECT); empty when they name none
    std::optional<StackPointing> pointing;  // where its reference points, when known
    // Taken up on another night: its reference is never given up for a newer frame, and frames
    // of another size are warped onto it when their stars match.
    bool continued = false;
    // Frames in a row that could not be aligned on a reference still alone in its stack: the
    // next such frame may tell that the reference is the bad one.
    int lone_reference_failures = 0;
    QString filter;  // the filter its frames were taken through; empty when they name none
    // Every filter the session stacked, when its frames named filters, in the palettes' order.
    QStringList filters;
    // Aligned on another filter's reference, which its frames never replace.
    bool joined = false;
    // The stacks of the filters other than this one's, all on the same reference; each holds
    // no others of its own. The reference plane is the same picture in each that keeps one.
    std::vector<SavedStack> other_filters;

    // Frames in this stack and in the other filters'.
    int total_size() const {
        int total = size;
        for (const SavedStack& other : other_filters) total += other.size;
        return total;
    }
    // Seconds of exposure in this stack and in the other filters'.
    double total_exposure() const {
        double total = record.total_exposure;
        for (const SavedStack& other : other_filters) total += other.record.total_exposure;
        return total;
    }
};

inline QString target_name(const SavedStack& stack) { return target_name(stack.object, stack.pointing); }

}  // namespace nightloom

Q_DECLARE_METATYPE(nightloom::SavedStack)
