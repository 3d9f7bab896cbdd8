#pragma once
#include <chrono>
#include <functional>
#include <future>

// Runs work on a thread of its own, calling meanwhile about every step until it is done, and
// returns its result. A look-up or a write on the player may wait long for a slow disk's journal
// or for a fuse daemon busy flushing; meanwhile lets the window answer.
template <class Work>
auto runAside(Work work, const std::function<void()> &meanwhile,
              std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    auto done = std::async(std::launch::async, std::move(work));
    while (done.wait_for(step) != std::future_status::ready)
        meanwhile();
    return done.get();
}
