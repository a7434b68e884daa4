#pragma once
// The record that travels through every queue and stage: pixels plus what is known of them.

#include "model/sky_wcs.h"

#include <opencv2/core.hpp>

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace nightloom {

// What a stack result is made of, for the files that describe it.
struct StackRecord {
    int frame_count = 0;
    double total_exposure = 0;    // seconds; frames of unknown exposure add nothing
    bool exposure_known = false;  // some frame told its exposure time
    QDateTime first_frame_start;  // UTC: the earliest frame start
    QDateTime last_frame_end;     // UTC: the latest frame end
    QStringList calibration;      // the frames' calibrations, each once, in the order first met
};

// One filter's stack as it stood when a result was published: its pixels (32-bit float, rows by
// columns, never written again) with what went into them. The pixels are left out of a record
// that only tells what the stacks hold.
struct FilterStack {
    QString filter;
    cv::Mat pixels;
    cv::Mat counts;  // 16-bit: the frames that covered each pixel; empty with the pixels
    StackRecord record;
};

using FilterStacks = std::vector<FilterStack>;

// Where a record's colour axis lies. Whoever makes the pixel array states it: the shape cannot
// tell, since a (3, 3, 5) array fits both colour layouts.
enum class ColourAxis {
    none,   // (rows, columns): monochrome, or a bayer mosaic not yet debayered
    first,  // (3, rows, columns): red, green, blue planes, as the stages compute on them
    last,   // (rows, columns, 3): interleaved, as decoders give and writers take
};

// "none", "first", "last"
QString to_text(ColourAxis axis);

// Whether the array has the shape a record with that colour axis must have.
bool fits_colour_axis(const cv::Mat& data, ColourAxis axis);

class Image {
public:
    static constexpr double UNDEF_EXP_TIME = -1;

    explicit Image(cv::Mat data = {}, ColourAxis colour_axis = ColourAxis::none);

    // Same fields; shares the pixel array when keep_ref_to_data, else copies it.
    std::shared_ptr<Image> clone(bool keep_ref_to_data = false) const;

    // Sizes without the colour axis: rows, then columns.
    std::vector<int> dimensions() const;
    int width() const;   // the number of columns
    int height() const;  // the number of rows

    bool needs_debayering() const;
    bool is_color() const;
    bool is_bw() const;
    bool is_same_shape_as(const Image& other) const;
    // Moves the colour axis to where wanted puts it; a plane, or a colour record already laid
    // out so, stays as it is. Colour and plane never turn into each other here.
    void set_color_axis_as(ColourAxis wanted);
    // The pixels as a 2-D OpenCV image of one channel, or of three interleaved, sharing them: the
    // form encoders and screens take. A colour record must have its axis last; otherwise, or
    // when the shape contradicts the colour axis, throws std::logic_error.
    cv::Mat as_channels() const;
    // The array stars are searched in, sharing the pixels: the green plane of a colour record
    // laid out planes first (as frames are stacked), the whole of a grey one. A colour record
    // with its axis last throws std::logic_error: read plane by plane it would be wrong.
    cv::Mat detection_plane() const;
    // Throws std::logic_error when data's shape does not fit colour_axis: a stage that replaced
    // the array and did not state its colour axis must not pass on a record read the wrong way.
    void check_colour_axis() const;

    // The exposure time in seconds when it is known and plausible: finite, not negative, at most
    // a day (larger values are damaged headers); nothing otherwise.
    std::optional<double> usable_exposure_time() const;

    // Adds a step ("dark dark_300s.fits") to the calibration the frame went through.
    void note_calibration(const QString& step);

    // "Image(ID=..., Color=True, Exp. t=..., ...)"
    QString to_text() const;
    // The origin for log lines, "UNDEFINED" when there is none.
    QString origin_text() const;

    cv::Mat data;
    ColourAxis colour_axis = ColourAxis::none;
    QString bayer_pattern;
    // Where the record comes from ("FILE : " and the path of a read frame, "Stacking result"...);
    // nothing on a record made by hand.
    std::optional<QString> origin;
    // The file the saver is to write; nothing on a record no one asked to save.
    std::optional<QString> destination;
    // The scan path of the frame this record stems from; nothing for a record that stems from
    // no one frame (a request to enhance the shown stack again).
    std::optional<QString> ticket;
    double exposure_time = UNDEF_EXP_TIME;
    // UTC start and end of the exposure, when the file tells them.
    std::optional<QDateTime> observation_start;
    std::optional<QDateTime> observation_end;
    // The optics, when the file tells them: for star sizes on the sky.
    std::optional<double> pixel_size_um;
    std::optional<double> focal_length_mm;
    // What the frame was pointed at, as the capture program names it (FITS OBJECT).
    std::optional<QString> object_name;
    // The filter a mono frame was taken through (FITS FILTER), in its normalised name: such
    // frames go to a stack per filter.
    std::optional<QString> filter;
    // Where the mount says it pointed, J2000 degrees, when the file tells: a plate solve's hint.
    std::optional<double> pointing_ra_deg;
    std::optional<double> pointing_dec_deg;
    // Arcseconds per pixel, when the file's own WCS tells it.
    std::optional<double> pixel_scale_arcsec;
    std::optional<StackRecord> stack_record;  // set on stack results only
    std::optional<SkyWcs> sky_wcs;            // set once the field is solved
    // On a frame that became the reference: its stars as the alignment found them, so that the
    // plate solve needs no search of its own.
    std::shared_ptr<const std::vector<cv::Point2d>> reference_stars;
    // The masters a frame was calibrated by ("dark dark_300s.fits; flat flat_L.fits"); empty
    // when it was not.
    QString calibration;
    // On a stack result of frames taken through filters: every filter's stack of the session.
    std::shared_ptr<const FilterStacks> filter_stacks;
};

using ImagePtr = std::shared_ptr<Image>;

QString to_trace_text(const Image& image);

}  // namespace nightloom

Q_DECLARE_METATYPE(nightloom::ImagePtr)
