#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

namespace vl::cli
{

// A ring of `depth` reusable items passed from one producer thread to one
// consumer thread in order. Each side waits only when the ring is full or
// empty. Offline work only: it locks.
template <typename Item>
class HandOff
{
public:
    explicit HandOff (int depth) : items ((size_t) depth) {}

    // Producer: the next free item, or nullptr once the consumer stopped.
    Item* acquire()
    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [this] { return stopped || filled < items.size(); });
        return stopped ? nullptr : &items[(head + filled) % items.size()];
    }
    // Producer: hands the item acquire() gave over.
    void publish()
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++filled;
        changed.notify_all();
    }
    // Producer: nothing more will come.
    void close()
    {
        const std::lock_guard<std::mutex> hold (lock);
        closed = true;
        changed.notify_all();
    }

    // Consumer: the oldest published item, or nullptr once closed and drained (or stopped).
    Item* next()
    {
        std::unique_lock<std::mutex> hold (lock);
        changed.wait (hold, [this] { return stopped || filled > 0 || closed; });
        return stopped || filled == 0 ? nullptr : &items[head];
    }
    // Consumer: done with the item next() gave.
    void release()
    {
        const std::lock_guard<std::mutex> hold (lock);
        head = (head + 1) % items.size();
        --filled;
        changed.notify_all();
    }

    // Either side: gives up; both sides' waits return nullptr from now on.
    void stop()
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopped = true;
        changed.notify_all();
    }

private:
    std::vector<Item> items;
    std::mutex lock;
    std::condition_variable changed;
    size_t head = 0, filled = 0;
    bool closed = false, stopped = false;
};

} // namespace vl::cli
