#pragma once
// Thread-safe FIFO that tells its size through a Qt signal after every change.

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

class SignalingQueue : public QObject {
    Q_OBJECT
public:
    explicit SignalingQueue(QObject* parent = nullptr);

    // The oldest item, waiting for one up to wait_seconds; nothing when none came (another
    // consumer, or a clear, may take the item a look at the queue saw).
    std::optional<QueueItem> try_get(double wait_seconds = 0);
    void put(QueueItem item);
    // Takes out every waiting item that the new one supersedes, then appends the new one, in
    // one step; gives the number taken out.
    int put_superseding(QueueItem item, const std::function<bool(const QueueItem& waiting)>& supersedes);
    // Takes out every waiting item, or those that which picks; gives how many were taken out.
    int clear(const std::function<bool(const QueueItem& waiting)>& which = {});

    // Waits up to timeout_seconds for an item without taking it; true when one is there.
    bool wait_not_empty(double timeout_seconds) const;

    int qsize() const;
    bool empty() const;

signals:
    void size_changed_signal(int size);

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _not_empty;
    std::deque<QueueItem> _items;
};

}  // namespace nightloom
