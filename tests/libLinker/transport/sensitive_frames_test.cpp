#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libLinker/transport/sensitive_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The ids of these tests lie where no command of the library is.
constexpr uint16_t kSecretId = 0x7E01;
constexpr uint16_t kOtherId = 0x7E02;

Bytes vove(uint8_t type, uint16_t id, const Bytes& body) {
    const size_t length = body.size() + 2;
    Bytes f{0x05, type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8)};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}
Bytes prefixed(uint8_t prefix, const Bytes& frame) {
    Bytes f{prefix};
    f.insert(f.end(), frame.begin(), frame.end());
    return f;
}

class SensitiveFramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sensitive_frames::addCommandId(kSecretId); }
};

TEST_F(SensitiveFramesTest, OnlyTheFramesOfMarkedIdsShowTheirHeadersAlone) {
    EXPECT_TRUE(sensitive_frames::isCommandId(kSecretId));
    EXPECT_FALSE(sensitive_frames::isCommandId(kOtherId));
    const Bytes secret = vove(0x5B, kSecretId, {0x00, 0xAA, 0xBB});
    const Bytes relayed = vove(0x5D, 0x0D01, [&] {
        Bytes b{0x05, 0x01};
        b.insert(b.end(), secret.begin(), secret.end());
        return b;
    }());
    struct Row {
        const char* what;
        Bytes frame;
        size_t offset;
        size_t header;
        std::string dump;
    };
    const Row rows[] = {
        {"secret", secret, 0, 6, "055B0500017E<3 bytes redacted>"},
        {"secret after its routing byte", prefixed(0x00, secret), 1, 7, "00055B0500017E<3 bytes redacted>"},
        {"secret inside a relay", prefixed(0x80, relayed), 1, 15, "80055D0D00010D0501055B0500017E<3 bytes redacted>"},
        {"another id", vove(0x5B, kOtherId, {0x00, 0xAA}), 0, 0, "055B0400027E00AA"},
        {"only a header's part", Bytes(secret.begin(), secret.begin() + 5), 0, 0, "055B050001"},
        {"nothing", {}, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(sensitive_frames::sensitiveHeader(row.frame, row.offset), row.header);
        EXPECT_EQ(sensitive_frames::dump(row.frame, row.offset), row.dump);
    }
}

TEST_F(SensitiveFramesTest, ReportsCarryingAnyPartOfASecretFrameAreFlaggedPerChannel) {
    sensitive_frames::ReportTracker tracker;
    const Bytes secret = vove(0x5B, kSecretId, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // 17 bytes
    const Bytes other = vove(0x5B, kOtherId, {0x00, 1, 2});                             // 9 bytes
    auto feed = [&](uint8_t channel, const Bytes& frame, size_t from, size_t to) {
        return tracker.carriesSecret(channel, frame.data() + from, to - from);
    };
    // A plain frame, then the secret spread over three reports with a plain frame of another
    // channel in between, then a report that ends the secret and starts a plain frame.
    EXPECT_FALSE(feed(0, other, 0, other.size()));
    EXPECT_FALSE(feed(0, secret, 0, 3));  // not even its id yet
    EXPECT_TRUE(feed(0, secret, 3, 8));
    EXPECT_FALSE(feed(5, other, 0, other.size()));
    EXPECT_TRUE(feed(0, secret, 8, 12));
    Bytes tail(secret.begin() + 12, secret.end());
    tail.insert(tail.end(), other.begin(), other.begin() + 4);
    EXPECT_TRUE(tracker.carriesSecret(0, tail.data(), tail.size()));
    EXPECT_FALSE(feed(0, other, 4, other.size()));
    // Noise before a secret does not hide it.
    Bytes noisy{0x00, 0x99};
    noisy.insert(noisy.end(), secret.begin(), secret.end());
    EXPECT_TRUE(tracker.carriesSecret(1, noisy.data(), noisy.size()));
    EXPECT_FALSE(feed(1, other, 0, other.size()));
}

}  // namespace
