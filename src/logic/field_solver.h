#pragma once
// The plate-solving worker: finds where the stack points, in a thread of its own at the lowest
// priority (niceness 19), so that no frame ever waits for it. It holds one request at a time: a newer one
// replaces a request not yet begun, and a session's end stops the solve in progress.
// The index files are loaded in the worker's thread for a request and let go once no other
// request waits: a solve reads hundreds of megabytes of them, which would otherwise stay mapped
// all night after the field is known, while loading them again is a tenth of a second.

#include "model/image.h"
#include "solving/field_request.h"

#include <QMetaType>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nightloom {

namespace solving {
class IndexSet;
}

// What one solve found out.
struct FieldSolveResult {
    unsigned reference = 0;  // the request's, handed back
    int stack_size = 0;      // of the stack that was solved
    std::optional<SkyWcs> wcs;
    QString message;  // why it did not solve, or what was wrong with the hints
    double seconds = 0;
    bool hopeless = false;  // no index files: trying again on a later stack cannot help
};

struct FieldSolveRequest {
    // Which reference the stack lies on, for the caller to tell a late answer about an earlier one.
    unsigned reference = 0;
    int stack_size = 1;
    Image hints;  // the stack's optics and pointing, without pixels
    cv::Size size;
    // Positions brightest first, as the alignment found them; empty: found on plane.
    std::vector<cv::Point2d> stars;
    // The stack's detection plane when the stars are to be found, a share of the stack's pixels
    // (never written again). The solver lets go of it once the stars are found, before the solve,
    // and finds them at once when the request has to wait behind another solve: a share would
    // keep the whole stack alive for what may be many frames.
    cv::Mat plane;
    // The stars being found on plane while the request waits; the solver's own.
    std::shared_future<std::vector<cv::Point2d>> star_search;
    solving::OpticsSettings optics;
    double time_limit = solving::DEFAULT_TIME_LIMIT;
    std::vector<std::filesystem::path> index_folders;
};

class FieldSolver : public QThread {
    Q_OBJECT
public:
    FieldSolver();
    ~FieldSolver() override;

    // From any thread; starts the worker on first use.
    void request(FieldSolveRequest request);
    // Drops a waiting request and stops the solve in progress, which then reports nothing.
    void cancel();
    // Whether the index files are loaded: only while a solve is under way or waiting.
    bool holds_indexes() const;

signals:
    void field_solved_signal(nightloom::FieldSolveResult result);

protected:
    void run() override;

private:
    void _release_indexes_when_idle();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::optional<FieldSolveRequest> _pending;
    bool _busy = false;  // a request taken and not yet answered
    bool _quitting = false;
    std::atomic<bool> _cancel{false};
    // The worker's own; kept from one solve to a waiting one with the same folders.
    std::unique_ptr<solving::IndexSet> _indexes;
    std::vector<std::filesystem::path> _loaded_folders;
};

}  // namespace nightloom

Q_DECLARE_METATYPE(nightloom::FieldSolveResult)
