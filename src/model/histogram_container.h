#pragma once
// The histograms of the enhanced stack, as the window draws them, with its clipping counts.

#include <vector>

namespace nightloom {

class HistogramContainer {
public:
    HistogramContainer();
    void add_histogram(std::vector<int> histogram);
    const std::vector<std::vector<int>>& get_histograms() const;
    int bin_count() const;

    long long global_maximum = 0;
    // Pixels of the image, and those with a channel at 0 or at 65535 (clipped by the chain).
    long long pixel_count = 0;
    long long black_clipped = 0;
    long long white_clipped = 0;

private:
    std::vector<std::vector<int>> _histograms;
};

}  // namespace nightloom
