/*
 * Carries a star match made on cropped parts of two pictures over to their full coordinates. The
 * crop is cut around the centre, the transform found between crops is rewritten with the crop
 * origins, and the matched stars are shifted alike before a refinement against the reference's
 * anchor stars.
 */
#include "alignment.h"

#include <algorithm>
#include <optional>

namespace nightloom::alignment {

cv::Rect centred_subset(cv::Size frame, double ratio) {
    const int left = static_cast<int>((frame.width - frame.width * ratio) / 2);
    const int top = static_cast<int>((frame.height - frame.height * ratio) / 2);
    const int right = frame.width - left - 1;
    const int bottom = frame.height - top - 1;
    // With a ratio of 0 and a width of 1000, left is 500 and right 499: the clamp gives 0 instead
    // of -1.
    return cv::Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

stelmatch::SimilarityTransform to_whole_frame(const stelmatch::SimilarityTransform& subset_transform,
                                              cv::Point origin) {
    return to_whole_frame(subset_transform, origin, origin);
}

stelmatch::SimilarityTransform to_whole_frame(const stelmatch::SimilarityTransform& subset_transform,
                                              cv::Point frame_origin, cv::Point reference_origin) {
    const cv::Matx33d to_subset(1, 0, -frame_origin.x, 0, 1, -frame_origin.y, 0, 0, 1);
    const cv::Matx33d to_reference(1, 0, reference_origin.x, 0, 1, reference_origin.y, 0, 0, 1);
    // Applied right to left: into the frame's crop, through the match, out of the reference's
    // crop. With an identity match and origins (100, 50) and (120, 60), frame point (100, 50) goes
    // to (0, 0), then (120, 60).
    return stelmatch::SimilarityTransform::from_matrix(to_reference * subset_transform.params() * to_subset);
}

Alignment whole_frame_alignment(const stelmatch::TransformMatch& subset_match, cv::Point frame_origin,
                                cv::Point reference_origin, const cv::Mat& frame_plane,
                                const stelmatch::AnchorStars& reference_anchors) {
    stelmatch::TransformMatch whole{to_whole_frame(subset_match.transform, frame_origin, reference_origin), {}, {}};
    // Source points lie in the frame and target points in the reference, so each list takes its
    // own origin.
    for (const cv::Point2d& point : subset_match.source_matches)
        whole.source_matches.push_back(point + cv::Point2d(frame_origin));
    for (const cv::Point2d& point : subset_match.target_matches)
        whole.target_matches.push_back(point + cv::Point2d(reference_origin));
    const std::optional<stelmatch::TransformMatch> refined =
        stelmatch::refine_transform(whole, frame_plane, reference_anchors);
    // Without a refinement the shifted match stands, with 0 as its refined count.
    if (!refined) return {whole.transform, 0, subset_match.match_count(), whole.source_matches, whole.target_matches};
    return {refined->transform, refined->match_count(), subset_match.match_count(), refined->source_matches,
            refined->target_matches};
}

}  // namespace nightloom::alignment
