#include "field_solver.h"

#include "solving/index_set.h"

#include <stelmatch/stelmatch.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace nightloom {

namespace {
constexpr int LOWEST_PRIORITY_NICENESS = 19;
const int result_metatype = qRegisterMetaType<nightloom::FieldSolveResult>("nightloom::FieldSolveResult");

std::vector<cv::Point2d> stars_of(const cv::Mat& plane) {
    try {
        return stelmatch::find_control_points(plane);
    } catch (const stelmatch::Error&) {
        return {};  // the solve then says how few stars there are
    }
}
}  // namespace

FieldSolver::FieldSolver() { setObjectName(QStringLiteral("FieldSolver")); }

FieldSolver::~FieldSolver() {
    {
        std::lock_guard lock(_mutex);
        _quitting = true;
        _pending.reset();
    }
    _cancel = true;
    _wake.notify_one();
    wait();
}

void FieldSolver::request(FieldSolveRequest request) {
    {
        std::lock_guard lock(_mutex);
        if (_busy && request.stars.empty()) {
            // At the caller's priority, not the solver's lowest: a few hundredths of a second.
            request.star_search = std::async(std::launch::async, [plane = request.plane]() mutable {
                                      std::vector<cv::Point2d> stars = stars_of(plane);
                                      plane.release();
                                      return stars;
                                  }).share();
            request.plane.release();
        }
        _pending = std::move(request);
    }
    _wake.notify_one();
    if (!isRunning()) start();
}

void FieldSolver::cancel() {
    std::lock_guard lock(_mutex);
    _pending.reset();
    _cancel = true;
}

void FieldSolver::_release_indexes_when_idle() {
    std::unique_ptr<solving::IndexSet> released;
    {
        std::lock_guard lock(_mutex);
        if (_pending) return;
        released = std::move(_indexes);
    }
    // Unmapped outside the lock, which a request from the GUI thread takes.
    released.reset();
#ifdef __GLIBC__
    // A solve's scratch (tens of megabytes of trees and star lists) goes back to this thread's
    // arena, which glibc keeps for the next solve that may never come: hand it back now.
    malloc_trim(0);
#endif
}

bool FieldSolver::holds_indexes() const {
    std::lock_guard lock(_mutex);
    return _indexes != nullptr;
}

void FieldSolver::run() {
    // The lowest share of the processor but not none: an idle-class thread would get no time at
    // all while frames keep every core busy, and could then not even see that it is cancelled,
    // holding up the program's exit. The solve's own helper threads inherit the niceness.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), LOWEST_PRIORITY_NICENESS);
    for (;;) {
        FieldSolveRequest request;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _quitting || _pending; });
            if (_quitting) return;
            request = std::move(*_pending);
            _pending.reset();
            _cancel = false;
            _busy = true;
        }
        std::vector<cv::Point2d> stars = request.stars;
        if (stars.empty()) stars = request.star_search.valid() ? request.star_search.get() : stars_of(request.plane);
        // The plane has given its stars: the solve, which may last many frames, needs none of its pixels.
        request.plane.release();
        if (!_indexes || request.index_folders != _loaded_folders) {
            auto loaded = std::make_unique<solving::IndexSet>(request.index_folders);
            std::lock_guard lock(_mutex);
            _indexes = std::move(loaded);
            _loaded_folders = request.index_folders;
        }
        const solving::SolveRequest solve =
            solving::field_request(request.hints, request.size, stars, request.optics, request.time_limit);
        const solving::SolveOutcome outcome = solving::solve_field(*_indexes, solve, &_cancel);
        const bool hopeless = _indexes->empty();
        {
            std::lock_guard lock(_mutex);
            _busy = false;
        }
        _release_indexes_when_idle();
        if (_cancel) continue;
        FieldSolveResult result;
        result.reference = request.reference;
        result.stack_size = request.stack_size;
        if (outcome.solution) result.wcs = outcome.solution->wcs();
        result.message = QString::fromStdString(outcome.message);
        result.seconds = outcome.seconds;
        result.hopeless = hopeless;
        emit field_solved_signal(result);
    }
}

}  // namespace nightloom
