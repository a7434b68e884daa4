#pragma once
// stelmatch: star-pattern registration.
//
// Finds the similarity transformation (rotation, uniform scale, translation) that brings one
// star field onto another, and warps images with it. Star images have no corners or textures
// for ordinary feature matching, so the library matches asterisms instead: triangles of nearby
// bright stars, described by side-length ratios that survive rotation, scaling and
// translation. Corresponding triangles vote, through a random-sample consensus, for one
// transformation.
//
// Coordinates: x is the column and y the row, in pixels, with pixel centres on integers.
// Images are 2-D single-channel cv::Mat of any depth; NaN and infinite pixels are replaced by
// the median of the finite ones before stars are detected. The library keeps no state between
// calls and writes no log lines; each call owns its random generator.
//
// Errors are exceptions deriving from stelmatch::Error (a std::runtime_error); what() is the
// text shown to the user.

#include <opencv2/core.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace stelmatch {

namespace detail {
struct KernelColumns;
}

// At most this many stars (the brightest) are used per image.
inline constexpr int MAX_CONTROL_POINTS = 50;
// A triangle agrees with a transformation when each of its vertices lands strictly closer
// than this many pixels to its partner.
inline constexpr double PIXEL_TOL = 2.0;
// Fraction of the candidate triangle matches that sets the consensus size (capped at 10).
inline constexpr double MIN_MATCHES_FRACTION = 0.8;
// Size of each star's neighbourhood when building triangles, the star itself included.
inline constexpr int NUM_NEAREST_NEIGHBORS = 5;

// Star positions, brightest first.
using ControlPoints = std::vector<cv::Point2d>;

// Either an image to detect stars in, or star positions already known (for instance the
// result of find_control_points, to reuse the stars of a reference between calls).
using StarField = std::variant<cv::Mat, ControlPoints>;

// Shape descriptor of a triangle: (L3 / L2, L2 / L1) for its sides L1 <= L2 <= L3.
using Invariant = std::array<double, 2>;

// Which side of a registration an error is about.
enum class Side { source, target };

// Optional seed of the consensus search's random generator; without one the generator is
// seeded from the system, so repeated calls may pick different (equally valid) consensus sets.
using Seed = std::optional<std::uint64_t>;

// Maps a position (x, y) to s·(x·cos θ − y·sin θ) + tx, s·(x·sin θ + y·cos θ) + ty.
class SimilarityTransform {
public:
    // The identity.
    SimilarityTransform() = default;
    SimilarityTransform(double scale, double rotation, cv::Point2d translation);
    // From a 3 by 3 homogeneous matrix [[a, -b, tx], [b, a, ty], [0, 0, 1]]; the entries that
    // a similarity leaves determined (a, b, tx, ty) are read from the first column and the
    // last column.
    static SimilarityTransform from_matrix(const cv::Matx33d& params);

    double scale() const;
    // Radians, in (−π, π].
    double rotation() const;
    cv::Point2d translation() const;
    // The 3 by 3 homogeneous matrix.
    cv::Matx33d params() const;
    SimilarityTransform inverse() const;

    cv::Point2d operator()(const cv::Point2d& point) const;

private:
    // s·cos θ and s·sin θ: kept instead of s and θ so that applying is exact.
    double _a = 1.0;
    double _b = 0.0;
    cv::Point2d _translation{0.0, 0.0};
};

// The transformation found and the stars that support it: source_matches[i] is carried onto
// target_matches[i]. Their number is the match count a caller may require a minimum of.
struct TransformMatch {
    SimilarityTransform transform;
    ControlPoints source_matches;
    ControlPoints target_matches;

    std::size_t match_count() const { return source_matches.size(); }
};

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An image that is empty, not 2-D, not single-channel, or that the star detector rejects; or
// a position that is not finite. "Input type for source not supported." (or target).
class InputTypeError : public Error {
public:
    explicit InputTypeError(Side side);
    Side side() const { return _side; }

private:
    Side _side;
};

// Fewer than 3 stars on one side.
// "Reference stars in source image are less than the minimum value (3)." (or target).
class TooFewStarsError : public Error {
public:
    explicit TooFewStarsError(Side side);
    Side side() const { return _side; }

private:
    Side _side;
};

// The consensus search found no transformation that enough triangles agree on (foreign field,
// too few common stars). "Max iterations exceeded while trying to find acceptable
// transformation."
class MaxIterError : public Error {
public:
    MaxIterError();
};

// The brightest stars of an image (at most MAX_CONTROL_POINTS, brightest first), found on
// the image less its background map, above 3 times the background's global RMS, as windowed
// centroids; stars that touch the image's edge are left out, their centroids being biased.
// Throws InputTypeError(side) for an unusable image or a failure of the star detector.
// find_transform given these points gives exactly what it gives given the image, so a
// reference's points can be kept between calls; a target that cannot be used then fails here,
// before the source is looked at.
ControlPoints find_control_points(const cv::Mat& image, Side side = Side::target);

// The transformation that maps source positions onto target positions, with the matched
// stars. Positions are in each image's own pixel coordinates (for a view into a larger image,
// from the view's top-left corner). A list of positions is cut to its first
// MAX_CONTROL_POINTS. Triangles of 5 nearest neighbours are matched by shape; the first random
// triangle that more than min(10, 0.8 × candidates) others agree with (within PIXEL_TOL
// pixels) wins, and its set grows to every candidate within PIXEL_TOL of the set's own
// least-squares fit, so that the result does not hang on the draw.
// Throws, checked in this order: InputTypeError(source), InputTypeError(target),
// TooFewStarsError(source), TooFewStarsError(target), MaxIterError.
TransformMatch find_transform(const StarField& source, const StarField& target, Seed seed = {});

// Stars spread over the whole of an image, measured so that refine_transform can find each of
// them again in another frame: in every cell of a 4 by 4 grid, the brightest isolated
// star-like objects (no brighter neighbour close by, not much wider than the typical star), each
// re-measured at full resolution with a Gaussian window of the typical star's width.
struct AnchorStars {
    ControlPoints positions;
    double window_sigma = 1.0;  // width of the centroid window, in pixels
};

// Throws InputTypeError(side) like find_control_points.
AnchorStars find_anchor_stars(const cv::Mat& image, Side side = Side::target);

// A triangle match measured on a small part of a frame is exact near its stars only: a
// centroid error of half a pixel over a lever of a hundred pixels turns into pixels at the
// frame's corners. Starting from such a match (in the coordinates of the whole source image and
// of the image the anchors come from), each anchor is looked for in the source where the
// transformation puts it, re-centred with the anchors' own window, and the similarity is fitted
// again on these pairs, over a region that grows from the matched stars to the whole frame;
// pairs that disagree with the fit (a neighbour taken for the star, a cosmic ray) are dropped.
// Returns the refined transformation with the pairs it rests on, or nothing when too few
// anchors (fewer than 6) were found again; the source must be 2-D and single-channel.
std::optional<TransformMatch> refine_transform(const TransformMatch& initial, const cv::Mat& source,
                                               const AnchorStars& target);

// What the stars of an image at known positions (the matched or anchor stars of a
// registration) tell of the seeing, the focus and the tracking: the median full width at half
// maximum (pixels) and eccentricity (0 round, towards 1 stretched) of those that can be measured,
// each with a Gaussian weight matched to it above its local background. Stars with a flat top
// (saturated), too near the edge or lost in the noise are left out; nothing when none is left.
struct StarShapes {
    double fwhm = 0.0;
    double eccentricity = 0.0;
    std::size_t measured = 0;
};
std::optional<StarShapes> measure_star_shapes(const cv::Mat& image, const ControlPoints& positions);

// How a warp interpolates between source pixels.
enum class WarpKernel {
    // Bicubic (A = -0.75, as warpAffine's): quick, but its negative lobes dig a dark ring beside
    // every sharp star and may take a pixel below the source's lowest.
    cubic,
    // Each output pixel the mean over its area of a sharpened picture of the source that never
    // dips below a pixel's neighbours: no dark ring beside a star, every star's light kept;
    // a star's peak may rise slightly. About twice the cost of the cubic one.
    bounded,
};

struct WarpOptions {
    WarpKernel kernel = WarpKernel::cubic;
};

// The source image warped by the transformation onto an array of target_size (through the
// inverse map, with the options' kernel); output pixels that come from outside the source take
// the median of the finite pixels among an even sample of the source (about 65 536 of them; all
// of a smaller source). Values keep the source's scale and are not clipped. The result is 64-bit
// float for a 64-bit float source, 32-bit float otherwise.
// Throws InputTypeError(source) for an empty, non-2-D or multi-channel source and
// InputTypeError(target) for an empty target size.
cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, cv::Size target_size,
                        WarpOptions options = {});
// The same onto the shape of target; its values are not used.
cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, const cv::Mat& target,
                        WarpOptions options = {});
// The same written into destination, an allocated 2-D single-channel array (a view into a
// larger one is fine) whose size is the target size; values are converted to its depth. It
// must not share memory with the source.
void apply_transform_into(const SimilarityTransform& transform, const cv::Mat& source, cv::Mat& destination,
                          WarpOptions options = {});

// The warp of apply_transform handed out strip by strip, for a caller that uses each strip at
// once (a running mean, say) instead of holding a whole warped image: rows come out with the
// same values as the same rows of apply_transform. The fill is fixed when the warp is made, from
// the source as it is then; after that a strip reads only the source rows that source_rows
// names, so the caller may put the other rows to another use (even to hold output) between
// strips. The source is shared, not copied, when it is already floating point: it must outlive
// the warp. Strips may be warped from several threads at once.
// Throws like apply_transform.
class StripWarp {
public:
    StripWarp(const SimilarityTransform& transform, const cv::Mat& source, cv::Size target_size,
              WarpOptions options = {});

    cv::Size target_size() const { return _target_size; }
    // The rows of the source that output rows [rows.start, rows.end) read, within the source;
    // empty (start == end) when they read none, as beyond the source's edge.
    cv::Range source_rows(cv::Range rows) const;
    // Output rows [rows.start, rows.end) into destination, which is (re)allocated unless it has
    // rows.size() rows of the target's width and the warp's type (that of apply_transform's
    // result); a view into a larger array is fine. Runs in the calling thread.
    void warp_rows(cv::Range rows, cv::Mat& destination) const;
    // The whole warp into destination (the target size, the warp's type), in parallel.
    void warp_all(cv::Mat& destination) const;
    int type() const { return _data.type(); }

private:
    cv::Mat _data;
    cv::Matx23d _output_to_source;
    WarpKernel _kernel;
    // The library's own kernel's per-column offsets, when it takes this warp; else null and
    // warpAffine's cubic kernel does it.
    std::shared_ptr<const detail::KernelColumns> _kernel_columns;
    double _fill = 0;
    cv::Size _target_size;
};

// find_transform followed by apply_transform: the source aligned on the target.
// ("register" is a C++ keyword, hence the name.)
cv::Mat register_image(const cv::Mat& source, const cv::Mat& target, Seed seed = {});

}  // namespace stelmatch
