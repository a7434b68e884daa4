/*
 * Derives the path of a reduced JPEG beside the web image and encodes the picture for it. The two
 * functions share no state, so a caller can test the path first and skip the encoding when it is
 * null.
 */
#include "web_preview.h"

#include "model/array_utils.h"
#include "model/program_names.h"

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace nightloom {

QString web_preview_path_for(const QString& path) {
    const QString web_image = WEB_SERVED_IMAGE_FILE_NAME_BASE + QLatin1Char('.') + IMAGE_SAVE_TYPE_JPEG;
    const QFileInfo info(path);
    if (info.fileName() != web_image) return {};
    return info.dir().filePath(WEB_SERVED_IMAGE_FILE_NAME_BASE + QStringLiteral("_preview.") + IMAGE_SAVE_TYPE_JPEG);
}

EncodedImage encode_web_preview(const Image& image) {
    const QString jpeg = QStringLiteral(".") + IMAGE_SAVE_TYPE_JPEG;
    const cv::Mat picture = image.as_channels();
    const int longest = std::max(picture.cols, picture.rows);
    if (longest <= WEB_PREVIEW_LONGEST_SIDE) return encode_image_file(image, jpeg);
    const double scale = static_cast<double>(WEB_PREVIEW_LONGEST_SIDE) / longest;
    // A 4000 by 3000 picture has scale 0.32 and becomes 1280 by 960. A 6000 by 2 strip would round
    // to a height of 0, which cv::resize rejects, hence the lower limit of 1.
    const cv::Size size(std::max(1, static_cast<int>(std::lround(picture.cols * scale))),
                        std::max(1, static_cast<int>(std::lround(picture.rows * scale))));
    cv::Mat small;
    // Area averaging: every pixel counts, so stars and noise shrink without aliasing.
    cv::resize(picture, small, size, 0, 0, cv::INTER_AREA);
    return encode_image_file(image.is_color() ? Image(arrays::from_interleaved(small), ColourAxis::last) : Image(small),
                             jpeg);
}

}  // namespace nightloom
