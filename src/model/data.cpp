/*
 * Keeps the histograms, the live data shared across the program and the translated labels. The
 * display results pass between threads as shared pointers to const objects: the setter swaps the
 * pointer under _display_mutex, and the getter copies it under the same lock, so a reader goes on
 * using its object unlocked while a newer one is put in place. The mutex covers those three
 * pointers and no other field of DynamicData.
 */
#include "data.h"

#include "core/trace.h"
#include "version.h"

#include <QCoreApplication>

#include <algorithm>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

// Defined here and only declared in the header, so that users of data.h need not include
// version.h.
const QString VERSION = QStringLiteral(NIGHTLOOM_BUILT_VERSION);

HistogramContainer::HistogramContainer() { NL_TRACE(this); }

// Takes no lock, so all histograms have to be added before the container is handed to
// set_histogram_container(), from where other threads may read it.
void HistogramContainer::add_histogram(std::vector<int> histogram) {
    NL_TRACE(this);
    _histograms.push_back(std::move(histogram));
}

// The reference is into the container: hold the shared pointer for as long as it is used.
const std::vector<std::vector<int>>& HistogramContainer::get_histograms() const {
    NL_TRACE(this);
    return _histograms;
}

int HistogramContainer::bin_count() const {
    NL_TRACE(this);
    // The first histogram speaks for all, so they should be added with one length; an empty
    // container has 0 bins.
    return _trace.result(_histograms.empty() ? 0 : static_cast<int>(_histograms.front().size()));
}

DynamicData::DynamicData() = default;

// Null until a container is first set, so callers check before use.
std::shared_ptr<const HistogramContainer> DynamicData::histogram_container() const {
    std::lock_guard lock(_display_mutex);
    return _histogram_container;
}

void DynamicData::set_histogram_container(std::shared_ptr<const HistogramContainer> container) {
    std::lock_guard lock(_display_mutex);
    _histogram_container = std::move(container);
}

// Each getter locks for itself: an image and a histogram fetched one after the other may belong to
// different results.
std::shared_ptr<const QImage> DynamicData::post_processor_result_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _post_processor_result_qimage;
}

// Once handed over, the image must not be altered through a pointer the caller kept, as readers
// look at its pixels without the lock.
void DynamicData::set_post_processor_result_qimage(std::shared_ptr<const QImage> image) {
    std::lock_guard lock(_display_mutex);
    _post_processor_result_qimage = std::move(image);
}

std::shared_ptr<const QImage> DynamicData::last_frame_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _last_frame_qimage;
}

// A null image is valid here and means that there is no newest frame to show.
void DynamicData::set_last_frame_qimage(std::shared_ptr<const QImage> image) {
    std::lock_guard lock(_display_mutex);
    _last_frame_qimage = std::move(image);
}

DynamicData& dynamic_data() {
    // Built at the first call; C++ makes that initialisation happen once even when several threads
    // call together.
    static DynamicData instance;
    return instance;
}

// The labels are plain strings without a lock, so this has to run before other threads read them.
// A text without a translation stays as the English source; copies taken earlier keep their old
// text.
void I18n::setup() {
    NL_TRACE();
    WORKER_STATUS_BUSY = QCoreApplication::translate("I18n", "busy");
    SCANNER = QCoreApplication::translate("I18n", "scanner");
    OF = QCoreApplication::translate("I18n", "of");
    PROFILE = QCoreApplication::translate("I18n", "Profile");
    VISUAL = QCoreApplication::translate("I18n", "Visual");
    STARTING = QCoreApplication::translate("I18n", "starting...");
    STOPPING = QCoreApplication::translate("I18n", "stopping...");
    // The third argument sets apart two entries with the same English text, so that a language
    // with genders can translate each in its own way. Without it both would share one translation.
    RUNNING_M = QCoreApplication::translate("I18n", "running", "gender m");
    RUNNING_F = QCoreApplication::translate("I18n", "running", "gender f");
    STOPPED_M = QCoreApplication::translate("I18n", "stopped", "gender m");
    STOPPED_F = QCoreApplication::translate("I18n", "stopped", "gender f");
    PAUSED = QCoreApplication::translate("I18n", "paused");
    WEB_SERVER = QCoreApplication::translate("I18n", "web server");
    STACK_SIZE = QCoreApplication::translate("I18n", "stack size");
    SESSION = QCoreApplication::translate("I18n", "Session");
    SCAN_FOLDER = QCoreApplication::translate("I18n", "scan folder");
    WORK_FOLDER = QCoreApplication::translate("I18n", "work folder");
    WEB_FOLDER = QCoreApplication::translate("I18n", "web folder");
    TOOLTIP_RED_LEVEL = QCoreApplication::translate("I18n", "Red level");
    TOOLTIP_GREEN_LEVEL = QCoreApplication::translate("I18n", "Green level");
    TOOLTIP_BLUE_LEVEL = QCoreApplication::translate("I18n", "Blue level");
    TOOLTIP_SATURATION_LEVEL = QCoreApplication::translate("I18n", "Color saturation");
    TOOLTIP_RGB_ACTIVE = QCoreApplication::translate("I18n", "RGB balance active");
    TOOLTIP_BLACK_LEVEL = QCoreApplication::translate("I18n", "Black clipping");
    TOOLTIP_MIDTONES_LEVEL = QCoreApplication::translate("I18n", "Midtones level");
    TOOLTIP_WHITE_LEVEL = QCoreApplication::translate("I18n", "White clipping");
    TOOLTIP_LEVELS_ACTIVE = QCoreApplication::translate("I18n", "Levels active");
    TOOLTIP_STRETCH_STRENGTH = QCoreApplication::translate("I18n", "Autostretch strength");
    TOOLTIP_STRETCH_ACTIVE = QCoreApplication::translate("I18n", "Autostretch active");
    TOOLTIP_BACKGROUND_ACTIVE = QCoreApplication::translate("I18n", "Background extraction active");
    TOOLTIP_BACKGROUND_DEGREE = QCoreApplication::translate("I18n", "Background surface degree");
}

}  // namespace nightloom
