// The engine's per-thread state outlives nothing: threads that used it end while other threads
// reuse the heap, and the process goes on. (A thread-local with a destructor of its own is
// destroyed on some runtimes after its storage was freed.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/host_listener_action.h"

namespace {

TEST(ThreadLocalStateTest, ThreadsEndingAfterTheFrameOfferLeaveTheHeapWhole) {
    std::atomic<bool> done{false};
    // Takes every block that a thread's end frees and fills it.
    std::vector<std::thread> churn;
    for (int i = 0; i < 3; ++i)
        churn.emplace_back([&done] {
            while (!done) {
                std::vector<std::unique_ptr<char[]>> blocks;
                for (size_t size = 8; size <= 96; size += 4) {
                    blocks.emplace_back(new char[size]);
                    std::memset(blocks.back().get(), 0xA5, size);
                }
            }
        });
    const std::vector<uint8_t> frame(40, 0x5D);
    for (int round = 0; round < 300; ++round) {
        std::thread user([&frame] { EXPECT_FALSE(isFrameReported(frame)); });
        user.join();
    }
    done = true;
    for (std::thread& t : churn) t.join();
}

}  // namespace
