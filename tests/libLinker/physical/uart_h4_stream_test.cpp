#include "libLinker/transport/h4_receive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Recognisers that only tell the loop what they did: a frame is 0x05 or 0x15 and two more
// bytes, 0x04 is always refused, and 0x02 needs four bytes and then is refused.
struct Toy {
    std::string calls;
    int frames = 0;
    bool hci(std::deque<uint8_t>& q) {
        calls += 'h';
        q.pop_front();
        return false;
    }
    bool acl(std::deque<uint8_t>& q) {
        calls += 'a';
        // Nothing may be removed before this return, or waiting would look like a refusal.
        if (q.size() < 4) return false;
        q.pop_front();
        return false;
    }
    bool vove(std::deque<uint8_t>& q) {
        calls += 'v';
        if (q.size() < 3) return false;
        q.erase(q.begin(), q.begin() + 3);
        ++frames;
        return true;
    }
    bool feed(std::deque<uint8_t>& q, std::vector<uint8_t> bytes) {
        return h4::reassembleStream(
            q, bytes.data(), bytes.size(), [this](std::deque<uint8_t>& x) { return hci(x); },
            [this](std::deque<uint8_t>& x) { return acl(x); }, [this](std::deque<uint8_t>& x) { return vove(x); });
    }
};

TEST(UartH4Stream, StopsOnlyToWaitAndReportsCompletedFrames) {
    const struct {
        const char* name;
        std::vector<uint8_t> in;
        const char* calls;
        int frames;
        size_t left;
    } cases[] = {
        {"frame", {0x05, 1, 2}, "v", 1, 0},
        {"two frames, noise between", {0x15, 1, 2, 0x33, 0x99, 0x05, 3, 4}, "vv", 2, 0},
        {"refused byte, then a frame", {0x04, 0x05, 1, 2}, "hv", 1, 0},
        {"refusals in a row", {0x04, 0x04, 0x04}, "hhh", 0, 0},
        {"waits on a partial frame", {0x05, 1}, "v", 0, 2},
        {"frame, then a partial one", {0x05, 1, 2, 0x02, 0}, "va", 1, 2},
        {"empty", {}, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Toy toy;
        std::deque<uint8_t> q;
        // The result covers the whole call: "frame, then a partial one" ends with a recogniser
        // returning false, yet feed reports true.
        EXPECT_EQ(toy.feed(q, c.in), c.frames > 0);
        EXPECT_EQ(toy.calls, c.calls);
        EXPECT_EQ(toy.frames, c.frames);
        EXPECT_EQ(q.size(), c.left);
    }
}

TEST(UartH4Stream, PartialFrameCompletesWithTheNextChunk) {
    Toy toy;
    std::deque<uint8_t> q;
    EXPECT_FALSE(toy.feed(q, {0x02, 0x00}));
    // Once 0x02 is dropped, the three zeros after it are skipped as noise and 05 07 08 forms the
    // frame.
    EXPECT_TRUE(toy.feed(q, {0x00, 0x00, 0x05, 7, 8}));  // the acl start is refused at four bytes
    EXPECT_EQ(toy.frames, 1);
    EXPECT_TRUE(q.empty());
}

}  // namespace
