/*
 * Combines calibration frames into one master and writes it out. Headers are read and compared
 * first, so a mismatch stops the work before any pixels are read; flats then get a scale from
 * their sampled level. The main loop reads the same strip of rows from every frame, prepares the
 * values of flats, and has them combined into the matching rows of the master. Hot pixels are
 * counted at the end and the file is written last, so a cancelled or failed combination leaves no
 * output.
 */
#include "master_maker.h"

#include "calibration/clipped_mean.h"
#include "calibration/fits_rows.h"
#include "calibration/frame_agreement.h"
#include "calibration/hot_pixels.h"
#include "calibration/master_fits.h"
#include "calibration/pattern_levels.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace nightloom {

namespace {

// Rows a flat's level is sampled from: every this many rows of the frame.
constexpr std::int64_t LEVEL_SAMPLE_ROW_STEP = 16;

// The extension is checked before opening, so a camera raw file gets this explanation and not a
// cfitsio error. The order of the list is kept, as the first frame is the one the others are held
// to.
std::vector<FrameFacts> facts_of(const QStringList& frames) {
    std::vector<FrameFacts> facts;
    facts.reserve(static_cast<std::size_t>(frames.size()));
    for (const QString& frame : frames) {
        if (!is_fits_path(frame))
            throw CalibrationError(
                QStringLiteral("%1: masters are made from FITS frames, which tell their exposure, gain and temperature")
                    .arg(QFileInfo(frame).fileName()));
        facts.push_back(read_frame_facts(frame));
    }
    return facts;
}

// The planes are stacked as further rows, the layout that FitsRows reads and that rows are indexed
// by elsewhere here.
cv::Mat read_whole(const FrameFacts& facts) {
    cv::Mat pixels(facts.height * facts.planes, facts.width, CV_32F);
    FitsRows(facts.path).read(0, pixels.rows, facts.width, pixels.ptr<float>());
    return pixels;
}

// The median of a flat's sampled rows once the offset is off: its level, which every frame is
// brought to 1 by so that sky flats taken as the twilight fades combine.
double sampled_level(const FrameFacts& frame, const cv::Mat& offset) {
    FitsRows rows(frame.path);
    const std::int64_t all_rows = static_cast<std::int64_t>(frame.height) * frame.planes;
    std::vector<float> row(static_cast<std::size_t>(frame.width));
    std::vector<float> samples;
    // Starts half a step in, at rows 8, 24, 40 and so on: 2822 rows give 176 sampled ones.
    for (std::int64_t y = LEVEL_SAMPLE_ROW_STEP / 2; y < all_rows; y += LEVEL_SAMPLE_ROW_STEP) {
        rows.read(y, 1, frame.width, row.data());
        const float* dark = offset.empty() ? nullptr : offset.ptr<float>(static_cast<int>(y));
        for (int x = 0; x < frame.width; ++x) samples.push_back(dark ? row[x] - dark[x] : row[x]);
    }
    if (samples.empty()) {
        row.resize(static_cast<std::size_t>(frame.width));
        rows.read(0, 1, frame.width, row.data());
        samples = row;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    // Puts only the middle value in its place, which is cheaper than a full sort. With an even
    // count it is the upper of the two middle ones: 1, 2, 3, 4 gives 3.
    std::nth_element(samples.begin(), middle, samples.end());
    // The caller divides by this level, so it must be above 0; written this way round, the test
    // turns down NaN too.
    if (!(*middle > 0))
        throw CalibrationError(QStringLiteral("%1: a flat frame with no light in it (its level is %2)")
                                   .arg(QFileInfo(frame.path).fileName())
                                   .arg(*middle));
    return *middle;
}

FrameFacts facts_of_master(MasterKind kind, const std::vector<FrameFacts>& frames) {
    // Starts as a copy of the first frame, so that gain, pattern, filter, camera and row order
    // carry over. What follows replaces the figures that belong to the whole set.
    FrameFacts master = frames.front();
    master.path.clear();
    master.image_type = image_type_of(kind);
    master.combined = static_cast<int>(frames.size());
    // Averages only the frames that tell the figure: -10, unknown and -12 give -11. If none tells
    // it, it stays unset and no card is written.
    const auto mean_of = [&frames](auto figure) -> std::optional<double> {
        double sum = 0;
        int count = 0;
        for (const FrameFacts& frame : frames)
            if (const auto value = figure(frame)) sum += *value, ++count;
        return count ? std::optional(sum / count) : std::nullopt;
    };
    master.temperature = mean_of([](const FrameFacts& frame) { return frame.temperature; });
    master.exposure = mean_of([](const FrameFacts& frame) { return frame.exposure; });
    master.observed.reset();
    for (const FrameFacts& frame : frames)
        if (frame.observed && (!master.observed || *frame.observed < *master.observed)) master.observed = frame.observed;
    return master;
}

// The latest end of any frame, whatever the order of the list. Frames without a date are passed
// over, and an unknown exposure counts as 0, so that frame ends when it starts.
std::optional<QDateTime> last_end_of(const std::vector<FrameFacts>& frames) {
    std::optional<QDateTime> last;
    for (const FrameFacts& frame : frames) {
        if (!frame.observed) continue;
        const QDateTime end = frame.observed->addMSecs(static_cast<qint64>(frame.exposure.value_or(0) * 1000));
        if (!last || end > *last) last = end;
    }
    return last;
}

}  // namespace

FrameFacts make_master(const MasterRequest& request) {
    if (request.frames.isEmpty()) throw CalibrationError(QStringLiteral("no frames to combine"));
    // Written so that NaN is refused as well.
    if (!(request.kappa > 0)) throw CalibrationError(QStringLiteral("kappa must be above 0"));
    const std::vector<FrameFacts> frames = facts_of(request.frames);
    // Must pass before the strips are laid out, as the first frame's width, height and planes are
    // used for all of them.
    check_frames_agree(request.kind, frames);
    const FrameFacts& first = frames.front();

    cv::Mat offset;
    if (request.kind == MasterKind::flat && !request.offset_master.isEmpty()) {
        const FrameFacts offset_facts = read_frame_facts(request.offset_master);
        // The offset is subtracted pixel by pixel at the flats' own rows and columns, so its size,
        // planes and pattern must be theirs.
        if (const auto difference = structure_difference(first, offset_facts))
            throw CalibrationError(QStringLiteral("%1 cannot be taken off these flats: %2")
                                       .arg(QFileInfo(request.offset_master).fileName(), *difference));
        offset = read_whole(offset_facts);
    }
    std::vector<double> scale(frames.size(), 1.0);
    // A flat whose level is 20000 above an offset of 500 gets 1/20000, so its pixel of 22500
    // becomes (22500 - 500) / 20000 = 1.1.
    if (request.kind == MasterKind::flat)
        for (std::size_t i = 0; i < frames.size(); ++i) scale[i] = 1.0 / sampled_level(frames[i], offset);

    const int count = static_cast<int>(frames.size());
    const std::int64_t width = first.width;
    const std::int64_t all_rows = static_cast<std::int64_t>(first.height) * first.planes;
    const std::int64_t row_bytes = width * count * static_cast<std::int64_t>(sizeof(float));
    // As many rows as the byte budget holds for all frames together: 20 frames 4144 wide take
    // 331520 bytes a row, so 100000000 bytes give 301 rows. At least one row is taken even when
    // that goes over the budget.
    const std::int64_t strip_rows = std::clamp<std::int64_t>(request.strip_bytes / row_bytes, 1, all_rows);
    std::vector<float> strip(static_cast<std::size_t>(strip_rows * width * count));
    cv::Mat master(static_cast<int>(all_rows), static_cast<int>(width), CV_32F);

    for (std::int64_t y = 0; y < all_rows; y += strip_rows) {
        // Looked at once a strip, so a cancel waits for the strip in hand to finish.
        if (request.cancel && request.cancel->load()) throw MasterCancelled();
        // The last strip may be shorter than the rest.
        const std::int64_t rows = std::min(strip_rows, all_rows - y);
        const std::size_t pixels = static_cast<std::size_t>(rows * width);
        for (int i = 0; i < count; ++i) {
            // Frames are packed by this strip's own pixel count, not the full strip's, because
            // combine_clipped expects them directly one after the other.
            float* values = strip.data() + static_cast<std::size_t>(i) * pixels;
            // Opened anew for each strip and closed at the end of the statement, so only one of
            // the frames is open at a time, however many there are.
            FitsRows(frames[i].path).read(y, rows, width, values);
            if (request.kind != MasterKind::flat) continue;
            // Points at the offset's row y and runs on over the strip's following rows, which
            // works because read_whole makes a continuous matrix.
            const float* dark = offset.empty() ? nullptr : offset.ptr<float>(static_cast<int>(y));
            const auto factor = static_cast<float>(scale[i]);
            for (std::size_t p = 0; p < pixels; ++p) values[p] = (values[p] - (dark ? dark[p] : 0.0F)) * factor;
        }
        combine_clipped(strip.data(), count, pixels, request.kappa, master.ptr<float>(static_cast<int>(y)));
        if (request.progress) request.progress(static_cast<int>(y + rows), static_cast<int>(all_rows));
    }
    strip = {};

    FrameFacts facts = facts_of_master(request.kind, frames);
    if (request.kind == MasterKind::flat) normalise_pattern_levels(master, first.planes, first.bayer_pattern);
    // Counted after the levels are normalised, so that the figure describes the pixels as they are
    // written.
    facts.hot_pixels = count_hot_pixels(master, first.planes, first.bayer_pattern);
    // The last chance to cancel; once writing has begun it runs to its end.
    if (request.cancel && request.cancel->load()) throw MasterCancelled();
    write_master_fits(master, facts, last_end_of(frames), request.output);
    facts.path = request.output;
    return facts;
}

}  // namespace nightloom
