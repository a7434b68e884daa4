#pragma once
// A simulated capture session: the sky (a star field, over a photograph's emission when one is
// named, or over a drawn deep-sky object) rendered frame after frame and written as capture
// software would, under the names frame_0001, frame_0002, ... in one folder.

#include "cli/simulator/deep_sky_object.h"
#include "cli/simulator/frame_writer.h"
#include "cli/simulator/picture_sky.h"
#include "cli/simulator/sensor.h"
#include "cli/simulator/star_field.h"

#include <QDir>
#include <QString>

#include <memory>

namespace nightloom::simulator {

// A nebula with dust lanes in a dense Milky Way field, from the Stellarium data package
// (stellarium-data), whose licence lets it be used freely with credit: North America and
// Pelican nebulae (NGC 7000).
inline constexpr const char* DEFAULT_SKY_PICTURE = "/usr/share/stellarium/nebulae/default/n7000.png";

// A sky from a photograph stands for a rich Milky Way field seen by a sensor with its flaws:
// these replace the star field's own defaults unless asked otherwise.
inline constexpr int PICTURE_SKY_STAR_COUNT = 2500;
inline constexpr double PICTURE_SKY_HOT_PIXELS_PER_MEGAPIXEL = 40;

struct SessionSettings {
    StarFieldParameters field;
    QString picture;            // empty: the star field on a plain sky
    bool drawn_object = false;  // the drawn nebula, galaxy and town glow instead of a picture
    FrameFormat format = FrameFormat::FitsRggb;
    // Calibration frames of this kind instead of lights (named after the kind).
    std::optional<CalibrationFrameKind> calibration;
    // Lights seen through the sensor's flaws (dark current, amp glow, vignetting, dust).
    bool through_sensor = false;
    SensorConditions sensor;
    // Mono frames taken through this filter (its FILTER card): the sky's colours weighed by
    // what the filter passes. Empty: none.
    QString filter;
    TargetCards target;   // written into every FITS frame
    int first_number = 1;  // in the name of the first frame
};

// What share of the red, green and blue light a filter passes: broadband filters most of their
// band, narrowband ones a sliver of the red (Ha, SII) or the blue-green (OIII), so that their
// stars are faint and take other proportions while emission nebulae stay bright; an unknown
// filter passes everything, as a clear one.
cv::Vec3f filter_passband(const QString& filter);

class SimulatedSession {
public:
    // Reads the picture, if any; throws NightloomException when it cannot.
    explicit SimulatedSession(SessionSettings settings);

    // Renders frame frame_index (0 for the first) and writes it into folder; gives its path.
    QString write_frame(const QDir& folder, int frame_index) const;

private:
    SessionSettings _settings;
    std::unique_ptr<PictureSky> _picture;
};

}  // namespace nightloom::simulator
