#include "cli/simulator/picture_sky.h"

#include "core/errors.h"
#include "model/statistics.h"

#include <QFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nightloom::simulator {

namespace {

constexpr int SMALLEST_PICTURE_SIDE = 64;
constexpr double USED_PART = 0.8;        // of the picture's sides: planetarium pictures fade out at their borders
constexpr double MARGIN = 0.08;          // of the frame's larger side, around frame 0
constexpr double STAR_SIDE = 1.0 / 150;  // of the picture's larger side: the widest star the opening takes out
constexpr double GAMMA = 2.2;
constexpr double OWN_SKY_QUANTILE = 0.1;
constexpr double PEAK_QUANTILE = 0.999;

double quantile_of(const cv::Mat& channel, double q) {
    std::vector<float> values(channel.begin<float>(), channel.end<float>());
    return nightloom::quantile_of(values, q);
}

// The largest rectangle of the given aspect ratio (width / height) inside the central part of size.
cv::Rect central_crop(cv::Size size, double aspect) {
    const double width = size.width * USED_PART, height = size.height * USED_PART;
    const cv::Size crop = width / height > aspect ? cv::Size(cvRound(height * aspect), cvRound(height))
                                                  : cv::Size(cvRound(width), cvRound(width / aspect));
    return {(size.width - crop.width) / 2, (size.height - crop.height) / 2, crop.width, crop.height};
}

// Linear light of the picture without its stars: R, G, B float, its own sky at 0, the peak at 1.
cv::Mat linear_emission(const cv::Mat& rgb) {
    // Setting the lowest bit makes the side odd, so the kernel has a centre pixel: 1500 pixels
    // give 10, then 11.
    const int side = std::max(3, cvRound(std::max(rgb.cols, rgb.rows) * STAR_SIDE) | 1);
    cv::Mat starless;
    // Opening removes bright spots narrower than the ellipse and keeps broader glow, but leaves
    // flat patches of the ellipse's shape. The blur smooths those away.
    cv::morphologyEx(rgb, starless, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {side, side}));
    cv::GaussianBlur(starless, starless, {0, 0}, side / 4.0);
    cv::Mat linear;
    starless.convertTo(linear, CV_32F, 1.0 / 255);
    cv::pow(linear, GAMMA, linear);
    std::vector<cv::Mat> channels;
    cv::split(linear, channels);
    double peak = 0;
    // The background is taken off per channel, which also removes its tint, but one peak is shared
    // by the three channels so that the colours of the emission keep their proportions.
    for (cv::Mat& channel : channels) {
        channel = cv::max(channel - quantile_of(channel, OWN_SKY_QUANTILE), 0);
        peak = std::max(peak, quantile_of(channel, PEAK_QUANTILE));
    }
    cv::merge(channels, linear);
    // A picture of one flat colour leaves a peak of 0 and is returned dark instead of being
    // divided by zero. As the peak is a 0.999 quantile, the brightest few pixels may exceed 1.
    return peak > 0 ? cv::Mat(linear / peak) : linear;
}

}  // namespace

int sky_margin(cv::Size frame_size) { return cvRound(MARGIN * std::max(frame_size.width, frame_size.height)); }

PictureSky::PictureSky(DrawnSky sky)
    : _light(std::move(sky.emission)), _margin(sky.margin), _glow(std::move(sky.glow)) {}

PictureSky::PictureSky(const QString& path, cv::Size frame_size) {
    cv::Mat picture;
    try {
        picture = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    } catch (const cv::Exception& error) {
        throw NightloomException(QStringLiteral("Cannot read the sky picture %1").arg(path),
                                 QString::fromStdString(error.msg));
    }
    if (picture.empty())
        throw NightloomException(QStringLiteral("Cannot read the sky picture %1").arg(path),
                                 QStringLiteral("not an image that OpenCV can decode"));
    if (std::min(picture.cols, picture.rows) < SMALLEST_PICTURE_SIDE)
        throw NightloomException(QStringLiteral("The sky picture %1 is too small").arg(path),
                                 QStringLiteral("%1x%2 pixels; a sky needs at least %3 a side")
                                     .arg(picture.cols)
                                     .arg(picture.rows)
                                     .arg(SMALLEST_PICTURE_SIDE));
    cv::cvtColor(picture, picture, cv::COLOR_BGR2RGB);

    _margin = sky_margin(frame_size);
    const cv::Size covered(frame_size.width + 2 * _margin, frame_size.height + 2 * _margin);
    const cv::Mat emission =
        linear_emission(picture(central_crop(picture.size(), covered.width / static_cast<double>(covered.height))));
    cv::resize(emission, _light, covered, 0, 0, cv::INTER_CUBIC);
    _light = cv::max(_light, 0) * PEAK;  // cubic overshoot next to sharp edges
}

void PictureSky::add_to(cv::Mat& electrons, const StarFieldParameters& parameters, int frame_index,
                        FrameLayout layout) const {
    // Frame pixel to picture pixel: back to frame 0, then into the picture past its margin.
    cv::Matx23d to_picture;
    cv::invertAffineTransform(first_frame_to_frame(parameters, frame_index), to_picture);
    to_picture(0, 2) += _margin;
    to_picture(1, 2) += _margin;
    cv::Mat seen;
    cv::warpAffine(_light, seen, to_picture, electrons.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REFLECT);
    // The glow stays on the sensor while the sky moves.
    if (!_glow.empty()) seen += _glow;
    if (layout == FrameLayout::Rgb) {
        electrons += seen;
        return;
    }
    cv::parallel_for_(cv::Range(0, electrons.rows), [&](const cv::Range& rows) {
        for (int row = rows.start; row < rows.end; ++row) {
            const auto* light = seen.ptr<cv::Vec3f>(row);
            auto* out = electrons.ptr<float>(row);
            for (int column = 0; column < electrons.cols; ++column) {
                const cv::Vec3f& rgb = light[column];
                out[column] +=
                    layout == FrameLayout::Grey ? (rgb[0] + rgb[1] + rgb[2]) / 3 : rgb[bayer_channel(row, column)];
            }
        }
    });
}

}  // namespace nightloom::simulator
