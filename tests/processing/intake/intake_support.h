#pragma once
// Small helpers shared by the intake tests.

#include "model/image.h"
#include "model/profiles.h"

#include <QThread>

#include <chrono>
#include <functional>

// A running profile with a chosen file-size polling period.
class TestProfile : public nightloom::RunningProfile {
public:
    explicit TestProfile(double polling_period_s)
        : RunningProfile({1.0}, QThread::NormalPriority, QThread::NormalPriority, QThread::NormalPriority,
                         polling_period_s, false) {}
};

// Polls until the condition holds or the time is up; gives the condition's last value.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QThread::msleep(2);
    }
    return true;
}

inline nightloom::ImagePtr image_of(const cv::Mat& data, nightloom::ColourAxis colour_axis,
                                    const QString& bayer_pattern = {}) {
    auto image = std::make_shared<nightloom::Image>(data, colour_axis);
    image->bayer_pattern = bayer_pattern;
    return image;
}

inline nightloom::ImagePtr image_of(const cv::Mat& data, const QString& bayer_pattern = {}) {
    return image_of(data, nightloom::ColourAxis::none, bayer_pattern);
}
