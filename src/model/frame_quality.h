#pragma once
// What each frame of a session showed of its stars and its sky, and what became of it: the
// figures observers judge a night by (star size, sky level), kept for the window, the viewer
// and the tools.

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace nightloom {

struct FrameQuality {
    int star_count = 0;                  // star-like objects found where the stacker searches
    std::optional<double> fwhm;          // median full width at half maximum of its stars, pixels
    std::optional<double> fwhm_arcsec;   // the same on the sky, when the pixel scale is known
    std::optional<double> eccentricity;  // median, 0 round to 1 a line
    std::vector<double> background;      // sky level per plane (red, green, blue or grey)
    std::vector<double> noise;           // per-pixel sky noise per plane
    // Against the reference, for a frame that was aligned.
    std::optional<int> match_count;
    std::optional<double> shift_x;  // pixels
    std::optional<double> shift_y;
    std::optional<double> rotation;  // degrees
    // The median flux of its stars against the same stars' in the reference: below 1 when
    // clouds, haze or dew take their light. In a stack continued on another night, against that
    // night's first good frames instead: a hazier night than the first is no cloud.
    std::optional<double> transparency;
    // What transparency was judged against when it was not the reference: the light of this
    // night's first good frames against the reference's.
    std::optional<double> transparency_baseline;

    // The mean over the planes of the sky level, and of the sky noise; nothing without planes.
    std::optional<double> sky_level() const;
    std::optional<double> sky_noise() const;
};

enum class FrameVerdict {
    reference,  // started the stack
    accepted,   // stacked
    rejected,   // kept out by the quality gate
    failed,     // could not be stacked (no alignment, another shape)
    dropped,    // stacked, then taken out again by the user
    duplicate,  // the same pixels as a frame already taken: stacked once
    late,       // still waiting when the session stopped: not stacked
};

// Whether a frame with this verdict is in the stack.
inline bool is_stacked(FrameVerdict verdict) {
    return verdict == FrameVerdict::reference || verdict == FrameVerdict::accepted;
}

// "reference", "accepted", "rejected", "failed", "dropped", "duplicate", "late": for files and JSON.
QString verdict_code(FrameVerdict verdict);

struct FrameReport {
    QString frame;  // the frame's file name
    // Where it was read. Capture programs number their frames anew in each target's folder:
    // a/frame_0001 and b/frame_0001 are two frames. Empty for a report made without a file.
    QString path;
    FrameQuality quality;
    FrameVerdict verdict = FrameVerdict::accepted;
    QString reason;       // why it was rejected or failed, in English; empty otherwise
    QString calibration;  // the masters it was calibrated by; empty when none
    QString filter;       // the filter it was taken through; empty when it names none
    // When the frame came into the scan folder, as far as the program saw; the log gives one
    // to a report that comes without it.
    QDateTime arrived;
    // The frame's earlier report told again with its new verdict (a reference replaced), not a
    // frame of its own: a frame written anew under the same name is one.
    bool revises_earlier = false;

    // What tells this frame from every other of the session: its path, else its name.
    const QString& identity() const { return path.isEmpty() ? frame : path; }
};

// The reports of a session in arrival order, with their counts.
class FrameLog {
public:
    // A report that revises an earlier one of its frame (a reference replaced) takes its place,
    // and its arrival. A report without an arrival time arrived now.
    void add(FrameReport report);
    // The newest stacked frame becomes "dropped"; gives its name, nothing when there is none.
    std::optional<QString> mark_last_stacked_dropped();
    void clear();

    // A stack continued on another night: what it held when it was taken up, and where this
    // night's reports begin (after the earlier nights' that came with a saved session).
    struct EarlierNights {
        int frames = 0;
        double exposure = 0;  // seconds
        std::size_t first_report_tonight = 0;
    };
    void set_earlier_nights(const EarlierNights& earlier) { _earlier_nights = earlier; }
    const std::optional<EarlierNights>& earlier_nights() const { return _earlier_nights; }

    const std::vector<FrameReport>& reports() const { return _reports; }
    int accepted_count() const;  // the reference and accepted frames, less the dropped
    int rejected_count() const;  // kept out by the gate
    int failed_count() const;
    // How many frames of the log bear this file name (more than one: from several folders).
    int name_count(const QString& frame) const { return _name_counts.value(frame); }
    // The FWHM of the newest frame that had one.
    std::optional<double> last_fwhm() const;

private:
    // How far back a report of the same frame is looked for.
    static constexpr std::size_t RECENT = 16;
    std::vector<FrameReport> _reports;
    QHash<QString, int> _name_counts;
    std::optional<EarlierNights> _earlier_nights;
};

}  // namespace nightloom

Q_DECLARE_METATYPE(nightloom::FrameReport)
