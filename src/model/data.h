#pragma once
// Live data shared by the controller, the workers and the display, the work queues,
// the translatable labels and the module constants.

#include "frame_quality.h"
#include "image.h"
#include "session.h"
#include "core/signaling_queue.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nightloom {

// Defined in data.cpp, so that users of this header do not depend on version.h.
extern const QString VERSION;
// The same in every language, unlike its counterpart I18n::WORKER_STATUS_BUSY.
inline const QString WORKER_STATUS_IDLE = QStringLiteral("-");
inline const QString IMAGE_SAVE_TYPE_TIFF = QStringLiteral("tiff");
inline const QString IMAGE_SAVE_TYPE_PNG = QStringLiteral("png");
// Spelled "jpg", not "jpeg"; compare against the constant rather than a typed text.
inline const QString IMAGE_SAVE_TYPE_JPEG = QStringLiteral("jpg");
// The three base names carry neither folder nor extension.
inline const QString STACKED_IMAGE_FILE_NAME_BASE = QStringLiteral("stack_image");
inline const QString WEB_SERVED_IMAGE_FILE_NAME_BASE = QStringLiteral("web_image");
inline const QString LINEAR_STACK_FILE_NAME_BASE = QStringLiteral("stack_linear");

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
    // Kept in the order of addition; bin_count() relies on the first entry.
    std::vector<std::vector<int>> _histograms;
};

class DynamicData {
public:
    DynamicData();

    Session session;
    std::atomic<bool> web_server_is_running{false};  // also read by the saver's thread
    QString web_server_ip;
    int stack_size = 0;
    ImagePtr post_processor_result;
    SignalingQueue pre_process_queue;
    SignalingQueue stacker_queue;
    SignalingQueue process_queue;
    SignalingQueue save_queue;
    bool pre_processor_busy = false;
    bool stacker_busy = false;
    bool post_processor_busy = false;
    bool saver_busy = false;
    bool has_new_warnings = false;
    bool is_first_run = true;
    double last_timing = 0;
    double total_exposure_time = 0;
    // Every frame of the session with its figures and verdict (GUI thread only).
    FrameLog frame_log;

    // Written by the post-process worker, read by the GUI thread: swapped whole under a lock.
    std::shared_ptr<const HistogramContainer> histogram_container() const;
    void set_histogram_container(std::shared_ptr<const HistogramContainer> container);
    std::shared_ptr<const QImage> post_processor_result_qimage() const;
    void set_post_processor_result_qimage(std::shared_ptr<const QImage> image);
    // The newest frame as read and calibrated, autostretched, while the window shows it
    // instead of the stack (for focusing and framing); null otherwise.
    std::shared_ptr<const QImage> last_frame_qimage() const;
    void set_last_frame_qimage(std::shared_ptr<const QImage> image);

private:
    mutable std::mutex _display_mutex;
    std::shared_ptr<const HistogramContainer> _histogram_container;
    std::shared_ptr<const QImage> _post_processor_result_qimage;
    std::shared_ptr<const QImage> _last_frame_qimage;
};

DynamicData& dynamic_data();
// Fully qualified, so it works from any namespace. It is a function call and yields a reference,
// not a copy.
#define DYNAMIC_DATA (::nightloom::dynamic_data())

// Translatable labels, filled by setup() once the translators are installed.
class I18n : public QObject {
    Q_OBJECT
public:
    static void setup();

    static inline QString WORKER_STATUS_BUSY = QStringLiteral("TEMP");
    static inline QString SCANNER = QStringLiteral("TEMP");
    static inline QString OF = QStringLiteral("TEMP");
    static inline QString PROFILE = QStringLiteral("TEMP");
    static inline QString VISUAL = QStringLiteral("TEMP");
    static inline QString STARTING = QStringLiteral("TEMP");
    static inline QString STOPPING = QStringLiteral("TEMP");
    static inline QString RUNNING_M = QStringLiteral("TEMP");
    static inline QString RUNNING_F = QStringLiteral("TEMP");
    static inline QString STOPPED_M = QStringLiteral("TEMP");
    static inline QString STOPPED_F = QStringLiteral("TEMP");
    static inline QString PAUSED = QStringLiteral("TEMP");
    static inline QString WEB_SERVER = QStringLiteral("TEMP");
    static inline QString STACK_SIZE = QStringLiteral("TEMP");
    static inline QString SESSION = QStringLiteral("TEMP");
    static inline QString SCAN_FOLDER = QStringLiteral("TEMP");
    static inline QString WORK_FOLDER = QStringLiteral("TEMP");
    static inline QString WEB_FOLDER = QStringLiteral("TEMP");
    static inline QString TOOLTIP_RED_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_GREEN_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BLUE_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_SATURATION_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_RGB_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BLACK_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_MIDTONES_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_WHITE_LEVEL = QStringLiteral("TEMP");
    static inline QString TOOLTIP_LEVELS_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_STRETCH_STRENGTH = QStringLiteral("TEMP");
    static inline QString TOOLTIP_STRETCH_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BACKGROUND_ACTIVE = QStringLiteral("TEMP");
    static inline QString TOOLTIP_BACKGROUND_DEGREE = QStringLiteral("TEMP");
};

}  // namespace nightloom
