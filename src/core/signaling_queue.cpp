/*
 * A queue between threads that holds texts and images and tells its listeners the new size after a
 * change. One mutex guards the items, and _not_empty wakes those who wait in try_get or
 * wait_not_empty. The methods that change the queue note the size under the lock and emit it after
 * release, so a slot called directly can use the queue again. By then another thread may have
 * changed the size.
 */
#include "signaling_queue.h"

#include "trace.h"

#include <chrono>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.code_utilities";

QString item_text(const QueueItem& item) {
    if (const auto* path = std::get_if<QString>(&item)) return to_trace_text(*path);
    return QStringLiteral("<Image>");
}
}  // namespace

SignalingQueue::SignalingQueue(QObject* parent) : QObject(parent) { NL_TRACE(this); }

std::optional<QueueItem> SignalingQueue::try_get(double wait_seconds) {
    NL_TRACE(this, wait_seconds);
    int size = 0;
    std::optional<QueueItem> item;
    {
        std::unique_lock lock(_mutex);
        // The condition is tested again at each wake-up, since another consumer may have taken the
        // item first. A timeout returns without a signal.
        if (!_not_empty.wait_for(lock, std::chrono::duration<double>(wait_seconds), [this] { return !_items.empty(); }))
            return std::nullopt;
        item = std::move(_items.front());
        _items.pop_front();
        size = static_cast<int>(_items.size());
    }
    emit size_changed_signal(size);
    return item;
}

void SignalingQueue::put(QueueItem item) {
    NL_TRACE(this, item_text(item));
    int size = 0;
    {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
        size = static_cast<int>(_items.size());
    }
    // Wakes everyone: a single wake-up could go to wait_not_empty, which takes nothing, and leave
    // a try_get asleep.
    _not_empty.notify_all();
    emit size_changed_signal(size);
}

int SignalingQueue::put_superseding(QueueItem item, const std::function<bool(const QueueItem&)>& supersedes) {
    NL_TRACE(this, item_text(item));
    int size = 0;
    int removed = 0;
    {
        std::lock_guard lock(_mutex);
        // Removal and insertion share one lock, so no consumer sees the gap between them. The new
        // item is not tested itself. With three items and two superseded, the size becomes 2 and 2
        // is returned.
        removed = static_cast<int>(std::erase_if(_items, supersedes));
        _items.push_back(std::move(item));
        size = static_cast<int>(_items.size());
    }
    _not_empty.notify_all();
    emit size_changed_signal(size);
    return removed;
}

int SignalingQueue::clear(const std::function<bool(const QueueItem&)>& which) {
    NL_TRACE(this);
    std::deque<QueueItem> taken;
    int size = 0;
    {
        std::lock_guard lock(_mutex);
        // Without a filter everything goes. The filter runs under the lock and must not call the
        // queue; kept items stay in order.
        if (which) {
            std::deque<QueueItem> kept;
            for (QueueItem& item : _items) (which(item) ? taken : kept).push_back(std::move(item));
            _items.swap(kept);
        } else {
            taken.swap(_items);
        }
        size = static_cast<int>(_items.size());
    }
    // The items, frames among them, are freed outside the lock.
    if (!taken.empty()) emit size_changed_signal(size);
    return static_cast<int>(taken.size());
}

// Takes nothing, so after true another consumer may still empty the queue first.
bool SignalingQueue::wait_not_empty(double timeout_seconds) const {
    std::unique_lock lock(_mutex);
    return _not_empty.wait_for(lock, std::chrono::duration<double>(timeout_seconds),
                               [this] { return !_items.empty(); });
}

int SignalingQueue::qsize() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_items.size());
}

bool SignalingQueue::empty() const { return qsize() == 0; }

}  // namespace nightloom
