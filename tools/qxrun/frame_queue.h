// Frames between the threads of a run: a bounded first-in, first-out queue (the producer waits
// while it is full, the consumer while it is empty; items leave in the order they came), and a
// pool of frame buffers handed back for reuse.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/qxrun/video_format.h"

namespace qxrun {

template <typename T>
class FrameQueue {
  public:
    explicit FrameQueue(size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false when the queue was cancelled (the item is dropped).
    bool Push(T item) {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_cancelled || m_items.size() < m_capacity; });
        if (m_cancelled || m_closed) return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }
    // Waits for an item; nothing once the queue is closed and empty, or cancelled.
    std::optional<T> Pop() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_cancelled || m_closed || !m_items.empty(); });
        if (m_cancelled || m_items.empty()) return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }
    // No more items come; those queued are still taken.
    void Close() {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }
    // Both sides stop waiting; queued items are dropped.
    void Cancel() {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        m_items.clear();
        m_changed.notify_all();
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    size_t m_capacity;
    bool m_closed = false;
    bool m_cancelled = false;
};

// Frames handed back by a consumer for the producer to fill again, so a run allocates only a few
// frames however long it is.
class FramePool {
  public:
    // A frame of `size` bytes: one handed back, or a new one.
    Frame Take(size_t size) {
        Frame frame;
        {
            std::lock_guard lock(m_lock);
            if (!m_free.empty()) {
                frame = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        frame.resize(size);
        return frame;
    }
    void Give(Frame frame) {
        std::lock_guard lock(m_lock);
        m_free.push_back(std::move(frame));
    }

  private:
    std::mutex m_lock;
    std::vector<Frame> m_free;
};

}  // namespace qxrun
