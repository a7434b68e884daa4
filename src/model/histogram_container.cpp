/*
 * Collects histograms in the order they are added and takes the bin count from the first of them.
 */
#include "histogram_container.h"

#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

HistogramContainer::HistogramContainer() { NL_TRACE(this); }

void HistogramContainer::add_histogram(std::vector<int> histogram) {
    NL_TRACE(this);
    _histograms.push_back(std::move(histogram));
}

const std::vector<std::vector<int>>& HistogramContainer::get_histograms() const {
    NL_TRACE(this);
    return _histograms;
}

int HistogramContainer::bin_count() const {
    NL_TRACE(this);
    // front() on an empty list is undefined, so no histograms gives 0; later histograms are not
    // compared with the first.
    return _trace.result(_histograms.empty() ? 0 : static_cast<int>(_histograms.front().size()));
}

}  // namespace nightloom
