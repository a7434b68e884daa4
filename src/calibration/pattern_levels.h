#pragma once
// A master flat says how much light each pixel receives compared with the others of its
// colour: each colour of the Bayer pattern is brought to a median of 1, so that dividing by
// the flat evens the field without shifting the colour balance.

#include <opencv2/core.hpp>

#include <QString>

namespace nightloom {

// pixels: planes * height rows of width floats, changed in place.
void normalise_pattern_levels(cv::Mat& pixels, int planes, const QString& bayer_pattern);

}  // namespace nightloom
