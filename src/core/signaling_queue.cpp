/*
 * Guards a deque with one mutex and two conditions, one for threads waiting for items and one for
 * threads waiting for room. A change is made under the lock and its new size noted there; waking
 * others and emitting the signal come after the unlock. That order matters, because a directly
 * connected slot that calls qsize would otherwise lock the same mutex again and hang. The size
 * sent is a snapshot, so signals from several threads may arrive out of order.
 */
#include "signaling_queue.h"

#include "trace.h"

#include <chrono>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.code_utilities";

template <typename Predicate>
bool wait_for(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, bool block,
              std::optional<double> timeout_seconds, Predicate ready) {
    // Tested before block, so a call that may not wait still succeeds when it can. The caller
    // holds the lock, and ready runs under it.
    if (ready()) return true;
    if (!block) return false;
    if (!timeout_seconds) {
        condition.wait(lock, ready);
        return true;
    }
    return condition.wait_for(lock, std::chrono::duration<double>(*timeout_seconds), ready);
}

QString item_text(const QueueItem& item) {
    if (const auto* path = std::get_if<QString>(&item)) return to_trace_text(*path);
    return QStringLiteral("<Image>");
}
}  // namespace

SignalingQueue::SignalingQueue(int maxsize, QObject* parent) : QObject(parent), _maxsize(maxsize) {
    NL_TRACE(this, maxsize);
}

QueueItem SignalingQueue::get(bool block, std::optional<double> timeout_seconds) {
    NL_TRACE(this, block, timeout_seconds);
    int size = 0;
    std::optional<QueueItem> item;
    {
        std::unique_lock lock(_mutex);
        if (!wait_for(_not_empty, lock, block, timeout_seconds, [this] { return !_items.empty(); }))
            throw QueueEmpty();
        item = std::move(_items.front());
        _items.pop_front();
        size = static_cast<int>(_items.size());
    }
    _not_full.notify_one();
    emit size_changed_signal(size);
    return std::move(*item);
}

QueueItem SignalingQueue::get_nowait() { return get(false); }

void SignalingQueue::put(QueueItem item, bool block, std::optional<double> timeout_seconds) {
    NL_TRACE(this, item_text(item), block, timeout_seconds);
    int size = 0;
    {
        std::unique_lock lock(_mutex);
        // A maxsize of 0 or less means no bound.
        const auto has_room = [this] { return _maxsize <= 0 || static_cast<int>(_items.size()) < _maxsize; };
        if (!wait_for(_not_full, lock, block, timeout_seconds, has_room)) throw QueueFull();
        _items.push_back(std::move(item));
        size = static_cast<int>(_items.size());
    }
    // Both get and wait_not_empty sleep on this condition, and the latter takes nothing. Waking
    // one thread could pick the onlooker and leave a getter asleep beside an item.
    _not_empty.notify_all();
    emit size_changed_signal(size);
}

void SignalingQueue::put_nowait(QueueItem item) { put(std::move(item), false); }

int SignalingQueue::put_superseding(QueueItem item, const std::function<bool(const QueueItem&)>& supersedes) {
    NL_TRACE(this, item_text(item));
    int size = 0;
    int removed = 0;
    {
        std::lock_guard lock(_mutex);
        // supersedes runs under the lock, so it must not call this queue. Adding a3 to a1, b1, a2
        // when it supersedes the a items leaves b1, a3 and gives 2.
        removed = static_cast<int>(std::erase_if(_items, supersedes));
        _items.push_back(std::move(item));
        size = static_cast<int>(_items.size());
    }
    _not_empty.notify_all();
    emit size_changed_signal(size);
    return removed;
}

bool SignalingQueue::wait_not_empty(double timeout_seconds) const {
    std::unique_lock lock(_mutex);
    // True is no claim on the item: another thread may take it before the caller's get.
    return _not_empty.wait_for(lock, std::chrono::duration<double>(timeout_seconds),
                               [this] { return !_items.empty(); });
}

int SignalingQueue::qsize() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_items.size());
}

bool SignalingQueue::empty() const { return qsize() == 0; }

}  // namespace nightloom
