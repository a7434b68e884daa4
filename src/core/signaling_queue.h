#pragma once
// Thread-safe FIFO that tells its size through a Qt signal after every change.

#include "code_utilities.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace nightloom {

class Image;
using ImagePtr = std::shared_ptr<Image>;

// Frame paths travel as text, everything else as image records.
using QueueItem = std::variant<QString, ImagePtr>;

class QueueEmpty : public std::runtime_error {
public:
    QueueEmpty() : std::runtime_error("queue is empty") {}
};
class QueueFull : public std::runtime_error {
public:
    QueueFull() : std::runtime_error("queue is full") {}
};

class SignalingQueue : public QObject {
    Q_OBJECT
public:
    explicit SignalingQueue(int maxsize = 0, QObject* parent = nullptr);

    // Oldest item; waits while empty when block is true (at most timeout_seconds when given).
    // Throws QueueEmpty when nothing came.
    QueueItem get(bool block = true, std::optional<double> timeout_seconds = std::nullopt);
    QueueItem get_nowait();
    // Waits for room only on a bounded queue; throws QueueFull when none came.
    void put(QueueItem item, bool block = true, std::optional<double> timeout_seconds = std::nullopt);
    void put_nowait(QueueItem item);
    // Takes out every waiting item that the new one supersedes, then appends the new one, in
    // one step; gives the number taken out. Never waits (for unbounded queues).
    int put_superseding(QueueItem item, const std::function<bool(const QueueItem& waiting)>& supersedes);

    // Waits up to timeout_seconds for an item without taking it; true when one is there.
    bool wait_not_empty(double timeout_seconds) const;

    int qsize() const;
    bool empty() const;

signals:
    void size_changed_signal(int size);

private:
    const int _maxsize;
    mutable std::mutex _mutex;
    mutable std::condition_variable _not_empty;
    std::condition_variable _not_full;
    std::deque<QueueItem> _items;
};

}  // namespace nightloom
