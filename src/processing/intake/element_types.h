#pragma once
// Runs a function template over the C++ element type of an array depth, for the loops that
// OpenCV has no ready operation for.

#include "model/array_utils.h"
#include "workers/pipeline.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace nightloom {

// function(T{}) for the element type T of depth; ProcessingError for a depth without one.
template <typename Function>
decltype(auto) visit_element_type(int depth, Function&& function) {
    switch (depth) {
        case CV_8U: return function(std::uint8_t{});
        case CV_8S: return function(std::int8_t{});
        case CV_16U: return function(std::uint16_t{});
        case CV_16S: return function(std::int16_t{});
        case CV_32S: return function(std::int32_t{});
        case CV_32F: return function(float{});
        case CV_64F: return function(double{});
        default: throw ProcessingError(QStringLiteral("unhandled image data type : ") + arrays::dtype_name(depth));
    }
}

}  // namespace nightloom
