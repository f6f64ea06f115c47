#pragma once
// Work queued for a later poll: answers of native code, the store, the native UI.

#include <deque>
#include <functional>
#include <iterator>

namespace platform {

using CallQueue = std::deque<std::function<void()>>;

// Runs what `queue` holds now, in order; calls queued meanwhile wait for the next run. When a call
// throws, the calls not run yet go back to the front of the queue, so nothing is lost.
inline void runQueued(CallQueue& queue) {
    CallQueue now;
    now.swap(queue);
    while (!now.empty()) {
        const auto call = std::move(now.front());
        now.pop_front();
        try {
            call();
        } catch (...) {
            queue.insert(queue.begin(), std::make_move_iterator(now.begin()),
                         std::make_move_iterator(now.end()));
            throw;
        }
    }
}

}  // namespace platform
