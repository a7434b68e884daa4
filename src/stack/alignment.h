#pragma once
// Where on a frame the stacker searches for stars, and how a transformation found there is
// referred to the whole frame.

#include <stelmatch/stelmatch.h>

#include <opencv2/core.hpp>

namespace nightloom::alignment {

// Centred subset for a ratio of a frame of W columns and H rows: margins are the integer parts
// of (W − W·r) / 2 and (H − H·r) / 2; the subset runs from the margins up to, not including,
// W − margin − 1 and H − margin − 1, so that ratio 1.0 leaves out only the last row and column.
cv::Rect centred_subset(cv::Size frame, double ratio);

// A transformation measured between two subsets sharing the origin o (their top-left corner),
// as a map of whole frames: p -> T(p - o) + o. Applying the subset's own map as it stands
// would turn every rotated frame about the wrong centre.
stelmatch::SimilarityTransform to_whole_frame(const stelmatch::SimilarityTransform& subset_transform, cv::Point origin);
// The same between subsets of frames of different sizes, each centred on its own frame:
// p -> T(p - frame_origin) + reference_origin.
stelmatch::SimilarityTransform to_whole_frame(const stelmatch::SimilarityTransform& subset_transform,
                                              cv::Point frame_origin, cv::Point reference_origin);

struct Alignment {
    stelmatch::SimilarityTransform transform;  // of the frame onto the reference, whole frames
    std::size_t anchor_pairs = 0;              // anchors it was refitted on; 0 when not refined
    std::size_t match_count = 0;               // stars matched on the subset
    // Where the stars it rests on lie in the frame: the anchors found again, or the subset's
    // matched stars when it was not refined.
    stelmatch::ControlPoints frame_stars;
    // The same stars in the reference, pair by pair.
    stelmatch::ControlPoints reference_stars;
};

// A match found between two subsets sharing the origin, referred to whole frames and refitted on
// the reference's anchor stars found again over the whole frame plane: measured on a small
// subset alone, a rotation off by a few thousandths of a radian leaves stars pixels apart at the
// corners. When too few anchors are found again, the subset's own transformation stands.
Alignment whole_frame_alignment(const stelmatch::TransformMatch& subset_match, cv::Point frame_origin,
                                cv::Point reference_origin, const cv::Mat& frame_plane,
                                const stelmatch::AnchorStars& reference_anchors);
inline Alignment whole_frame_alignment(const stelmatch::TransformMatch& subset_match, cv::Point origin,
                                       const cv::Mat& frame_plane, const stelmatch::AnchorStars& reference_anchors) {
    return whole_frame_alignment(subset_match, origin, origin, frame_plane, reference_anchors);
}

}  // namespace nightloom::alignment
