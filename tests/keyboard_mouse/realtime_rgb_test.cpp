// Real-time RGB: frames written straight into HID output reports, their chunking, sequence and
// pacing by the chip's acknowledgements, the speed hint, and the device's set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_mouse/rgb/realtime_rgb_control.h"
#include "libLinker/host/general_host.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/sim/kbm_rgb_frames_service.h"

namespace {

using namespace kbmtest;

// Three leading bytes (0x06, the chunk length, the channel) plus at most 59 bytes of frame make up
// the 62.
constexpr size_t kReportBytes = 62;

// A written report: the 62 bytes this sender fills (the link pads the rest with zeros).
Bytes report(std::initializer_list<uint8_t> head) {
    // The caller lists only the leading bytes. The zero fill makes a comparison with a report also
    // check that nothing follows the chunk.
    Bytes r(head);
    r.resize(kReportBytes, 0);
    return r;
}

// Puts a simulated chip that answers 0x30C0 frames behind the device. Tests drive the control
// directly through rgb() or through the device's setRealtimeRGB, then look at either the raw
// reports or the frames the chip put together from them.
class RealtimeRgbTest : public KbmFixture {
protected:
    explicit RealtimeRgbTest(double clockFactor = 1.0) : KbmFixture(clockFactor) {}
    void SetUp() override {
        KbmFixture::SetUp();
        frames = sim::addRgbFrames(*chip, dev);
        host = std::dynamic_pointer_cast<GeneralHost>(device->host());
        ASSERT_TRUE(host);
        // Drops whatever the set-up itself wrote, so the tests can compare the complete list of
        // reports.
        dev->clearRecords();
    }
    void TearDown() override {
        // The stop comes while the host is still held, because a bound control sends its closing
        // frame through it. A test that left the control running therefore still writes here, and
        // may wait here.
        rgb().stop();
        host.reset();
        KbmFixture::TearDown();
    }
    // The same control that the device's setRealtimeRGB uses, so channel, sequence and limit are
    // shared between both ways of sending.
    RealtimeRGBControl& rgb() { return device->mRealtimeRGBControl; }
    // The reports written so far, each cut to the 62 bytes this sender fills; the rest is zero.
    std::vector<Bytes> reports() const {
        std::vector<Bytes> out;
        for (const Bytes& r : dev->writtenReports()) {
            EXPECT_GE(r.size(), kReportBytes);
            for (size_t i = kReportBytes; i < r.size(); ++i) EXPECT_EQ(r[i], 0);
            // EXPECT_GE does not end the function, so the min keeps the slice inside a report that
            // turned out too short.
            out.emplace_back(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(r.size(), kReportBytes)));
        }
        return out;
    }
    // The 0x30C0 frames the chip received, in order.
    std::vector<Bytes> rgbFrames() const {
        std::vector<Bytes> out;
        for (const sim::SimFrame& f : dev->commands())
            if (f.cmdId() == 0x30C0) out.push_back(f.bytes);
        return out;
    }
    // Time on the library's own clock, which the fixture can speed up. Waits the library makes are
    // measured with this, not with steady_clock.
    int64_t libraryMs() const { return platform::monotonicTicks() / platform::kTicksPerMs; }

    std::shared_ptr<sim::RgbFrameAnswers> frames;
    std::shared_ptr<GeneralHost> host;
};

// A set without a start binds the control to channel 0x90 by itself, and neither a mode switch nor
// a start frame goes ahead of the data.
TEST_F(RealtimeRgbTest, ASetOnAFreshDeviceSendsOneDataFrame) {
    EXPECT_TRUE(device->setRealtimeRGB(3, "FF0000"));
    // Chunk length 0x0C is 12: nine bytes ahead of the colours and three colour bytes. From byte 3
    // the frame reads 05 5A, length 8 (low byte first), command 0x30C0 (low byte first), kind 00,
    // sequence 1, one triplet, FF 00 00.
    EXPECT_EQ(reports(), std::vector<Bytes>{report({0x06, 0x0C, 0x90, 0x05, 0x5A, 0x08, 0x00, 0xC0, 0x30, 0x00, 0x01,
                                                    0x01, 0xFF, 0x00, 0x00})});
    EXPECT_EQ(rgb().channel(), 0x90u);
}

TEST_F(RealtimeRgbTest, StartAndStopSendTheModeSwitchAndTheirFrames) {
    // The answer handler prints a SpeedFlag line for the answers it takes; capturing keeps those
    // lines out of the test's output.
    testing::internal::CaptureStdout();
    rgb().start(0x90, 0, 1, host, control);
    EXPECT_TRUE(host->hasRealtimeRGBCallback());
    rgb().stop();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(host->hasRealtimeRGBCallback());
    const std::vector<Bytes> r = reports();
    ASSERT_EQ(r.size(), 4u);
    // The order is mirrored: the 0x3050 switch with 0 precedes the start frame (kind 80), and the
    // stop frame (kind FF) precedes the switch with 1. Only the 0x30C0 frames use up sequence
    // numbers, hence 1 and 2.
    EXPECT_EQ(r[0], report({0x06, 0x07, 0x90, 0x05, 0x5A, 0x03, 0x00, 0x50, 0x30, 0x00}));
    EXPECT_EQ(r[1], report({0x06, 0x09, 0x90, 0x05, 0x5A, 0x05, 0x00, 0xC0, 0x30, 0x80, 0x01, 0x00}));
    EXPECT_EQ(r[2], report({0x06, 0x09, 0x90, 0x05, 0x5A, 0x05, 0x00, 0xC0, 0x30, 0xFF, 0x02, 0x00}));
    EXPECT_EQ(r[3], report({0x06, 0x07, 0x90, 0x05, 0x5A, 0x03, 0x00, 0x50, 0x30, 0x01}));
    bool started = false;
    bool stopped = false;
    for (const auto& [level, line] : log->lines()) {
        if (line == "RealtimeRGBControl.start") started = level == 1;
        if (line == "RealtimeRGBControl.stop.3") stopped = level == 1;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rgb().channel(), 0u);
    // The start passed 0 as the limit, yet after the stop it reads 1.
    EXPECT_EQ(rgb().mMaxPendingFrames.load(), 1u);

    // Stop without a bound host sends nothing.
    dev->clearRecords();
    rgb().stop();
    EXPECT_TRUE(dev->writtenReports().empty());
}

// One data size and how it must appear on the wire. The length field follows the whole triplets, 5
// + 3 * count, not the bytes sent: 50 data bytes give 16 triplets and 53, although two more bytes
// travel in the frame.
struct ChunkCase {
    const char* name;
    size_t dataBytes;
    std::vector<size_t> chunks;  // the chunk length of each report
    uint8_t count;
    uint16_t lengthField;
};

TEST_F(RealtimeRgbTest, FramesAreCutIntoReportsOf59Bytes) {
    // Binding alone sends nothing and is enough for setData, so each case sees only the reports of
    // its own data frame.
    rgb().bind(0x90, host);
    const std::vector<ChunkCase> cases = {
        {"59-byte frame", 50, {59}, 16, 53},
        {"60-byte frame", 51, {59, 1}, 17, 56},
        {"4 data bytes", 4, {13}, 1, 8},
        {"255 triplets", 765, {59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 59, 7}, 255, 770},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        dev->clearRecords();
        Bytes data(c.dataBytes);
        // Counting values make a lost, repeated or swapped chunk visible. They wrap after 256
        // bytes, which is not a multiple of the 59-byte chunk.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
        ASSERT_EQ(rgb().setData(0x00, data), 0);
        const std::vector<Bytes> r = reports();
        ASSERT_EQ(r.size(), c.chunks.size());
        Bytes frame;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i][1], c.chunks[i]);
            EXPECT_EQ(r[i][2], 0x90);
            // Joins the chunks again by the length each report states. For 765 data bytes the
            // frame has 774 bytes: 13 chunks of 59 make 767, and the last carries 7.
            frame.insert(frame.end(), r[i].begin() + 3, r[i].begin() + 3 + static_cast<std::ptrdiff_t>(r[i][1]));
        }
        ASSERT_EQ(frame.size(), c.dataBytes + 9);
        // The shift binds tighter than the OR, so this reads low byte first: 770 arrives as 02 03.
        EXPECT_EQ(frame[2] | frame[3] << 8, c.lengthField);
        EXPECT_EQ(frame[8], c.count);
        EXPECT_EQ(Bytes(frame.begin() + 9, frame.end()), data);
    }
    // 256 triplets do not fit the count byte: refused, nothing sent.
    dev->clearRecords();
    EXPECT_EQ(rgb().setData(0x00, Bytes(768, 1)), -1);
    EXPECT_TRUE(dev->writtenReports().empty());
    EXPECT_FALSE(device->setRealtimeRGB(768, std::string(1536, 'A')));
    EXPECT_TRUE(dev->writtenReports().empty());
}

// The sequence byte belongs to the control, not to a session: a stop and a new start go on
// counting. Start, 200 sets, stop, start and 54 sets make 257 frames, just enough to see 255 turn
// into 0 and then 1.
TEST_F(RealtimeRgbTest, TheSequenceRunsOnAcrossStartAndStop) {
    testing::internal::CaptureStdout();
    std::vector<uint8_t> seen;
    rgb().start(0x90, 0, 0, host, control);  // 1
    for (int i = 0; i < 200; ++i) rgb().setData(0x00, {1, 2, 3});
    rgb().stop();  // 202
    rgb().start(0x90, 0, 0, host, control);  // 203
    for (int i = 0; i < 54; ++i) rgb().setData(0x00, {1, 2, 3});
    testing::internal::GetCapturedStdout();
    // Byte 7 of a frame is the sequence, right after the kind in byte 6.
    for (const Bytes& f : rgbFrames()) seen.push_back(f[7]);
    ASSERT_EQ(seen.size(), 257u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<uint8_t>(i + 1)) << i;
    EXPECT_EQ(seen[254], 255);
    EXPECT_EQ(seen[255], 0);
    EXPECT_EQ(seen[256], 1);
}

TEST_F(RealtimeRgbTest, SpeedHintsAndAcknowledgementsComeFromThisChannelOnly) {
    frames->setStatus(0x80);  // the start frame's answer, taken or not, acknowledges nothing
    rgb().start(0x90, 0, 0, host, control);
    struct Hint {
        uint8_t status;
        int flag;
    };
    // Status 00 comes once, so exactly one acknowledgement is expected. The closing 80 leaves the
    // flag at 1, so that the change to -1 further down can only come from the marker answer.
    for (const Hint h : {Hint{0x80, 1}, Hint{0xFF, -1}, Hint{0x00, 0}, Hint{0x80, 1}}) {
        SCOPED_TRACE(static_cast<int>(h.status));
        frames->setStatus(h.status);
        const size_t before = frames->frames();
        rgb().setData(0x00, {1, 2, 3});
        // Answers arrive asynchronously, so the check polls. The flag alone would not do: it may
        // already hold the expected value before this frame is answered, as with the first 80
        // after the start.
        EXPECT_TRUE(ctltest::eventually([&] { return frames->frames() > before && rgb().speedFlag() == h.flag; }));
    }
    auto acked = [&] {
        // The count changes when answers come in, so it is read under the mutex that guards it.
        std::lock_guard<std::mutex> lock(rgb().mAckMutex);
        return rgb().mAckedFrames;
    };
    EXPECT_EQ(acked(), 1);  // only status 0 acknowledges
    // An answer on another channel is another sender's: the acknowledgement ahead of the marker
    // (status FF on this channel) counts for nothing.
    dev->queueAnswer(0x91, sim::frame::response(0x30C0, 0x00, {}));
    dev->queueAnswer(0x90, sim::frame::response(0x30C0, 0xFF, {}));
    EXPECT_TRUE(ctltest::eventually([&] { return rgb().speedFlag() == -1; }));
    EXPECT_EQ(acked(), 1);
    // The answers went to the sender, not to the controls.
    EXPECT_FALSE(log->contains(", step = not received"));
}

// Feeds answers straight into the handler, without device or host. An answer starts with the
// channel, then 05 5B, length, command and, as the eighth byte, the status.
TEST(RealtimeRgbAnswers, TheHandlerPrintsTheSpeedHintAndTakesOnlyItsChannel) {
    RealtimeRGBControl rgb(kHandle);
    rgb.bind(0x90, nullptr);
    struct Case {
        Bytes answer;
        int flag;
        const char* line;
    };
    // The cases share one control, so their order matters. The 00 case puts the flag at 0 before
    // the answers that must be ignored; each of those carrying 80 would turn it to 1 if it were
    // taken.
    const std::vector<Case> cases = {
        {{0x90, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30, 0x80}, 1, "SpeedFlag=1\n"},
        {{0x90, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30, 0xFF}, -1, "SpeedFlag=-1\n"},
        {{0x90, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30, 0x17}, -1, "SpeedFlag=-1\n"},  // unknown: kept
        {{0x90, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30, 0x00}, 0, "SpeedFlag=0\n"},
        {{0x91, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30, 0x80}, 0, ""},                  // another channel
        {{0x90, 0x05, 0x5D, 0x03, 0x00, 0xC0, 0x30, 0x80}, 0, ""},                  // not a response
        {{0x90, 0x05, 0x5B, 0x03, 0x00, 0xC0, 0x30}, 0, ""},                        // too short
    };
    for (const Case& c : cases) {
        Bytes answer = c.answer;
        testing::internal::CaptureStdout();
        rgb.handleRealtimeRGB(answer);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rgb.speedFlag(), c.flag);
        EXPECT_EQ(out, c.line);
    }
    std::lock_guard<std::mutex> lock(rgb.mAckMutex);
    // Only the 00 on channel 0x90 counts; the two known hints and the unknown 17 print their line
    // without acknowledging a frame.
    EXPECT_EQ(rgb.mAckedFrames, 1);
}

// The count is an upper bound in bytes, and the text is read two characters at a time. "FF00A"
// ends in a single digit that becomes 0A, "ABC" stops at the end of the text despite a count of 9,
// and "010203" is cut after two bytes. In " F-1" the blank is skipped and -1 becomes FF.
TEST_F(RealtimeRgbTest, TheDevicesSetParsesTheHexText) {
    struct TextCase {
        const char* text;
        uint32_t count;
        bool ok;
        Bytes bytes;
    };
    for (const TextCase& c : std::vector<TextCase>{
             {"FF00A", 5, true, {0xFF, 0x00, 0x0A}},
             {"ABC", 9, true, {0xAB, 0x0C}},
             {"010203", 2, true, {0x01, 0x02}},
             {" F-1", 4, true, {0x0F, 0xFF}},
             {"ZZ00", 2, false, {}},
             {"00ZZ", 2, false, {}},
         }) {
        SCOPED_TRACE(c.text);
        dev->clearRecords();
        EXPECT_EQ(device->setRealtimeRGB(c.count, c.text), c.ok);
        const std::vector<Bytes> r = reports();
        if (!c.ok) {
            // "00ZZ" starts with a good pair and still sends nothing, so the whole text is parsed
            // before the first report is written.
            EXPECT_TRUE(r.empty());
            continue;
        }
        // Every byte goes out, also those past the last whole triplet.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][1], 9 + c.bytes.size());
        // Colours begin at byte 12 of the report: three report bytes, then the nine bytes ahead of
        // the data in the frame.
        EXPECT_EQ(Bytes(r[0].begin() + 12, r[0].begin() + 12 + static_cast<std::ptrdiff_t>(c.bytes.size())), c.bytes);
        // Two bytes give a count of 0, though both are sent.
        EXPECT_EQ(r[0][11], c.bytes.size() / 3);
    }
    // Without a host nothing is sent.
    auto unopened = std::make_shared<DazaruBaseDevice>(0x0300, nullptr);
    EXPECT_FALSE(unopened->setRealtimeRGB(3, "FF0000"));
}

// ---- pacing, on a faster clock ----

class RealtimeRgbPacingTest : public RealtimeRgbTest {
protected:
    RealtimeRgbPacingTest() : RealtimeRgbTest(100.0) {}
    // The acknowledgement wait lasts a real minute: one that is not skipped or cut short shows.
    void holdAckWaits() { clock_.hold(10000); }
    // Measured in real time: 30 seconds is half of a held wait, which leaves a slow machine ample
    // room without letting a full wait pass.
    static bool noWaitSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::steady_clock::now() - start < std::chrono::seconds(30);
    }
};

TEST_F(RealtimeRgbPacingTest, WithoutALimitNothingWaits) {
    frames->setMode(sim::RgbAnswer::Silent);
    holdAckWaits();
    const auto t0 = std::chrono::steady_clock::now();
    rgb().start(0x90, 0, 0, host, control);
    // With the start frame, six frames stay unanswered; a limit of 0 must still never make the
    // sender wait.
    for (int i = 0; i < 5; ++i) rgb().setData(0x00, {1, 2, 3});
    EXPECT_TRUE(noWaitSince(t0));
}

TEST_F(RealtimeRgbPacingTest, AnsweredFramesNeverWait) {
    testing::internal::CaptureStdout();
    holdAckWaits();
    rgb().start(0x90, 2, 0, host, control);
    const auto t0 = std::chrono::steady_clock::now();
    bool answered = true;
    for (int i = 0; i < 5; ++i) {
        const size_t before = frames->frames();
        rgb().setData(0x00, {1, 2, 3});
        // The next set goes out only after the chip has this frame, so unanswered frames do not
        // pile up against the limit of 2.
        answered = answered && ctltest::eventually([&] { return frames->frames() > before; });
    }
    // Results are kept and checked after the capture ends, because gtest prints its failures to
    // stdout, where the capture would swallow them.
    const bool noWait = noWaitSince(t0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(noWait);
    // Shows that status 00 answers really reached the handler, so the missing waits are due to
    // acknowledgements.
    EXPECT_NE(out.find("SpeedFlag=0"), std::string::npos);
}

TEST_F(RealtimeRgbPacingTest, WithoutAnswersEveryFrameFromTheLimitOnWaitsTenSeconds) {
    frames->setMode(sim::RgbAnswer::Silent);
    holdAckWaits();
    const auto start = std::chrono::steady_clock::now();
    rgb().start(0x90, 2, 0, host, control);  // the first frame after creation: no wait
    EXPECT_TRUE(noWaitSince(start));
    clock_.hold(0);
    // The second round shows that a wait that ran out does not free a place: the next frame waits
    // the full time again.
    for (int i = 0; i < 2; ++i) {
        const int64_t t0 = libraryMs();
        rgb().setData(0x00, {1, 2, 3});  // the second frame and every later one
        EXPECT_GE(libraryMs() - t0, 10000);
    }
}

TEST_F(RealtimeRgbPacingTest, AnAcknowledgementDuringTheWaitEndsItAtOnce) {
    frames->setMode(sim::RgbAnswer::Silent);
    holdAckWaits();
    rgb().start(0x90, 2, 0, host, control);  // one frame out: below the limit
    // Switched only after the start, so the start frame stays unanswered for good and the answer
    // released later is the one for the set's frame.
    frames->setMode(sim::RgbAnswer::Hold);
    std::thread answer([&] {
        // Two frames at the chip means the set's frame has arrived, so there is an answer to
        // release.
        ctltest::eventually([&] { return frames->frames() >= 2; });
        frames->release();
    });
    testing::internal::CaptureStdout();
    const auto t0 = std::chrono::steady_clock::now();
    rgb().setData(0x00, {1, 2, 3});  // two out: waits until its answer comes
    const bool noWait = noWaitSince(t0);
    clock_.hold(0);  // the stop at the end waits on the scaled clock again
    answer.join();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(noWait);
}

TEST_F(RealtimeRgbPacingTest, AStopThatComesWhileASetWritesItsReportsEndsTheSetsWait) {
    // The chip answers nothing; while the set's data frame is being written, a stop comes in.
    std::thread stopper;
    chip->handle(0x30C0, [&](const sim::NodeCall& c) {
        // Byte 6 is the kind, and only the data frame (00) triggers the stop. The joinable check
        // keeps a second thread from being started.
        if (c.command.bytes.size() > 6 && c.command.bytes[6] == 0x00 && !stopper.joinable()) {
            std::unique_lock<std::mutex> lock(rgb().mAckMutex);
            stopper = std::thread([&] { rgb().stop(); });
            // Waiting gives up the mutex, so the stop can register itself. The write returns only
            // once mStopsPending is set, so the set reaches its own wait with a stop already
            // pending, whatever the thread timing.
            rgb().mAckCondition.wait(lock, [&] { return rgb().mStopsPending != 0; });
        }
        sim::ChipAnswer none;
        none.none = true;
        return none;
    });
    holdAckWaits();
    rgb().start(0x90, 2, 0, host, control);  // one frame out: below the limit
    const auto t0 = std::chrono::steady_clock::now();
    rgb().setData(0x00, {1, 2, 3});  // two out: would wait for an answer
    const bool noWait = noWaitSince(t0);
    clock_.hold(0);
    // Joining a thread that was never started would throw, so the test ends here if the data frame
    // did not reach the chip.
    ASSERT_TRUE(stopper.joinable());
    stopper.join();
    EXPECT_TRUE(noWait);
    const std::vector<Bytes> sent = rgbFrames();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1][6], 0x00);
    EXPECT_EQ(sent[2][6], 0xFF);  // the stop frame, after the set's
}

// There is nothing to compare: the test passes when every round ends without a crash or a hang.
// Each round uses a fresh device on the shared host.
TEST_F(RealtimeRgbPacingTest, SetStopAndDestructionFromThreeThreadsWhileAWriterWaits) {
    frames->setMode(sim::RgbAnswer::Silent);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        auto target = std::make_shared<DazaruBaseDevice>(0x0100, device->host());
        target->mRealtimeRGBControl.start(0x90, 1, 0, host, nullptr);  // waits once, unanswered
        std::atomic<bool> go{false};
        // Each thread owns one reference and the test keeps none, since target itself is moved
        // into the last thread. The device is destroyed on whichever thread lets go last, possibly
        // right after its set or stop.
        std::shared_ptr<DazaruBaseDevice> forSet = target;
        std::shared_ptr<DazaruBaseDevice> forStop = target;
        std::thread setter([&, d = std::move(forSet)]() mutable {
            while (!go) std::this_thread::yield();
            d->setRealtimeRGB(3, "010203");
            d.reset();
        });
        std::thread stopper([&, d = std::move(forStop)]() mutable {
            while (!go) std::this_thread::yield();
            d->mRealtimeRGBControl.stop();
            d.reset();
        });
        std::thread dropper([&, d = std::move(target)]() mutable {
            while (!go) std::this_thread::yield();
            d.reset();
        });
        // The threads spin until this flag, so that set, stop and release overlap as closely as
        // possible.
        go = true;
        setter.join();
        stopper.join();
        dropper.join();
    }
    // The host outlives the devices of all rounds, so its callback is cleared before the fixture
    // goes on to tear down.
    host->registerHandleRealtimeRGBCallback(nullptr);
}

}  // namespace
