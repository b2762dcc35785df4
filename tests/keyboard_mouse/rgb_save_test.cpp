// The lighting data save through the chip-update control: the store id query, the file check,
// the blocks with their CRC-8 and offset echo, the close with length and checksum, progress
// and outcome, against the simulated chip's RGB store.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "keyboard_mouse/rgb/rgb_save.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/keyboard_mouse/temp_file.h"
#include "tests/sim/kbm_rgb_store_service.h"
#include "tests/sim/sim_digest.h"

namespace {

using namespace kbmtest;

constexpr uint16_t kIdQuery = 0x30B0;
constexpr uint16_t kBlockWrite = 0x30B1;
constexpr uint16_t kClose = 0x30B2;
const std::string kSaved = "SaveRGB Data Successfully.";
const std::string kTooLarge = "Data size exceed (max is 40 kbytes).";
const std::string kNoStoreId = "SaveRGB Get Status Info Fail";

// The bytes climb by 7 and wrap at 256, so the pattern repeats after 256 bytes. Two files with
// different seeds differ at the same position, which the tests with two saves rely on.
Bytes fileOf(size_t n, uint8_t seed = 3) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

// A length that is already a multiple comes back unchanged, and empty stays empty. For example,
// 1000 bytes padded to 256 become 1024, with 24 bytes of 0xFF at the end.
Bytes padTo(Bytes b, size_t multiple) {
    while (b.size() % multiple != 0) b.push_back(0xFF);
    return b;
}

// The sum the chip expects: every little-endian word of the padded data but the last.
uint32_t chipSum(const Bytes& padded) {
    uint32_t sum = 0;
    // The strict comparison leaves out the last word: 1000 bytes add up 249 of their 250 words,
    // and 0 or 4 bytes give 0. The sum wraps at 32 bits.
    for (size_t at = 0; at + 4 < padded.size(); at += 4) sum += sim::le32(padded, at);
    return sum;
}

class RgbSaveTest : public KbmFixture {
protected:
    explicit RgbSaveTest(double clockFactor = 1.0) : KbmFixture(clockFactor) {}
    void SetUp() override {
        // The base set-up has to come first, since it provides the chip and the device used below.
        KbmFixture::SetUp();
        store = sim::addRgbStore(*chip);
        fotaControl = device->getRU9275FotaControl();
        ASSERT_TRUE(fotaControl);
    }
    void TearDown() override {
        // The test's own reference to the control goes before the base tear-down, and the store is
        // held until that is over.
        fotaControl.reset();
        KbmFixture::TearDown();
        store.reset();
    }
    std::shared_ptr<RU9275FotaData> chipData() const {
        return RU9275FotaDataMap::getInstance().getRU9275FotaData(kHandle);
    }
    size_t countOf(int type, int status, const std::string& message) const {
        return countIn(rec.events(), type, status, message);
    }
    // Works on the events it is handed, so it can be used inside a waitFor predicate. countOf asks
    // the recorder itself and is for use outside of one.
    static size_t countIn(const std::vector<Event>& events, int type, int status, const std::string& message) {
        size_t n = 0;
        for (const Event& e : recordsOf(events))
            if (e.type == type && e.status == status && e.message == message) ++n;
        return n;
    }
    // A matching record that is already there ends the wait at once, so a test that loops over
    // cases has to clear the recorder before each save.
    bool waitRecord(int type, int status, const std::string& message, int realMs = 20000) {
        return rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const Event& e : recordsOf(ev))
                    if (e.type == type && e.status == status && e.message == message) return true;
                return false;
            },
            realMs);
    }
    bool waitIdle() {
        // Both conditions are needed: a save consists of two tasks, and the second may still be
        // queued when none is current.
        return ctltest::eventually([&] { return !fotaControl->getCurrentTask() && fotaControl->queuedTaskCount() == 0; });
    }
    std::vector<sim::SimFrame> framesOf(uint16_t cmdId) const { return dev->commands(cmdId); }
    std::vector<uint32_t> blockOffsets() const {
        std::vector<uint32_t> out;
        // The block's payload starts with its offset as a 32-bit little-endian number.
        for (const sim::SimFrame& f : framesOf(kBlockWrite)) out.push_back(sim::le32(f.payload(), 0));
        return out;
    }
    // A save that ends with the record given.
    void save(uint32_t param, const std::string& path, int type, int status, const std::string& message) {
        // True means that the save was accepted, not that it will succeed: refusedSave comes
        // through here as well, and its failure arrives later as a record.
        EXPECT_TRUE(fotaControl->saveRGB(param, path.c_str()));
        // A failed ASSERT leaves this helper but not the test that called it, so the caller still
        // runs its own checks.
        ASSERT_TRUE(waitRecord(type, status, message)) << message;
        ASSERT_TRUE(waitIdle());
    }
    // A save its check refuses: the failure comes before the store id query's record.
    void refusedSave(uint32_t param, const std::string& path, const std::string& message) {
        // The record waited for is the closing one of the store id query, which comes with status
        // 0 even when the save is refused. The four records are two start notices, the 30044
        // failure and this one. No start notice of a save task follows.
        save(param, path, -1, 0, "");
        const std::vector<Event> r = records();
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[2].type, 30044);
        EXPECT_EQ(r[2].status, kStatusFail);
        EXPECT_EQ(r[2].message, message);
        EXPECT_EQ(r[3].type, -1);
        EXPECT_EQ(r[3].status, 0);
    }
    // The frame the chip receives for one block.
    static Bytes blockFrame(uint32_t offset, uint16_t storeId, const Bytes& block) {
        // The length bytes 09 01 are 0x0109 = 265: 2 for the command id, 4 for the offset, 2 for
        // the store id, 1 for the CRC-8 and 256 for the data. They are fixed, so the block passed
        // in must already be padded to 256 bytes.
        Bytes f{0x90, 0x05, 0x5A, 0x09, 0x01, 0xB1, 0x30};
        sim::pushLe32(f, offset);
        sim::pushLe16(f, storeId);
        f.push_back(sim::pageCrc8(block.data(), block.size()));
        f.insert(f.end(), block.begin(), block.end());
        return f;
    }

    std::shared_ptr<sim::RgbStore> store;
    std::shared_ptr<DazaruRU9275FotaControl> fotaControl;
};

// The 1000 bytes make four blocks, at 0, 256, 512 and 768. Together with the close that is five
// commands, which matches progress in steps of 20 percent.
TEST_F(RgbSaveTest, AThousandByteFileReachesTheStoreWithItsRecordsInOrder) {
    const Bytes content = fileOf(1000);
    TempFile file(content);
    chipData()->setProgramCommands({nullptr});  // a planning's leftovers: the save empties them
    save(0x1234, file.path(), 30043, 0, kSaved);

    const std::vector<Event> r = records();
    ASSERT_EQ(r.size(), 10u);
    auto expect = [&](size_t i, int type, int status, const std::string& message) {
        EXPECT_EQ(r[i].type, type) << i;
        EXPECT_EQ(r[i].status, status) << i;
        EXPECT_EQ(r[i].message, message) << i;
    };
    expect(0, 10001, kStatusNotify, "SaveRGB Start");
    expect(1, 10001, kStatusNotify, "start task RU9275GetRGBProfileTask(0x0100)");
    expect(2, -1, 0, "");
    expect(3, 10001, kStatusNotify, "start task RU9275KBMouseRGBSaveTask(0x0100)");
    const char* percents[] = {"20", "40", "60", "80", "100"};
    for (size_t i = 0; i < 5; ++i) expect(4 + i, 10000, kStatusNotify, percents[i]);
    expect(9, 30043, 0, kSaved);

    std::vector<Bytes> expected{{0x90, 0x05, 0x5A, 0x02, 0x00, 0xB0, 0x30}};
    const Bytes blocks = padTo(content, 256);
    for (uint32_t at = 0; at < 1000; at += 256)
        expected.push_back(blockFrame(at, 7, Bytes(blocks.begin() + at, blocks.begin() + at + 256)));
    // The length 0x0F counts the id and 13 payload bytes: four zeros, the store id 7, the file
    // length E8 03 = 1000, the checksum and one parameter byte. 1000 is a multiple of 4, so the
    // checksum needs no padding here.
    Bytes close{0x90, 0x05, 0x5A, 0x0F, 0x00, 0xB2, 0x30, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0xE8, 0x03};
    sim::pushLe32(close, chipSum(content));
    // Just the low byte of the parameter 0x1234 goes to the chip. The record kept for the handle
    // holds the whole value, as checked further down.
    close.push_back(0x34);
    expected.push_back(close);
    EXPECT_EQ(sentFrames(), expected);
    // The last block: 232 file bytes, then 0xFF.
    EXPECT_EQ(Bytes(expected[4].begin() + 14 + 232, expected[4].end()), Bytes(24, 0xFF));

    EXPECT_TRUE(log->contains("Vove9275GetRGBStatusInfo respParser=0x055B0500B030000700"));
    EXPECT_TRUE(log->contains("Vove9275GetRGBStatusInfo rgb_store_id=7"));
    // The store holds 1024 bytes, padding included, although the close names a length of 1000.
    EXPECT_EQ(store->stored(7), blocks);
    const sim::RgbStore::State s = store->state();
    ASSERT_EQ(s.closes.size(), 1u);
    EXPECT_TRUE(s.closes[0].matched);

    const std::shared_ptr<RU9275FotaData> data = chipData();
    EXPECT_EQ(data->rgbFilePath(), file.path());
    EXPECT_EQ(data->rgb_param.load(), 0x1234u);
    EXPECT_EQ(data->rgb_store_id.load(), 7);
    EXPECT_TRUE(data->programCommands().empty());
}

struct SizeCase {
    size_t size;
    std::vector<uint32_t> offsets;  // of the blocks sent
    // The file length rounded up to a multiple of 4, as the close reports it: 1 becomes 4 and 257
    // becomes 260.
    int closeLength;                // -1: no close
    bool saved;
};

// An empty file sends no block but is still closed, with length 0. At 257 bytes a second block
// begins. The largest size accepted is 40944, whose last block starts at 159 * 256 = 40704. One
// byte more is refused before any block goes out.
TEST_F(RgbSaveTest, FileSizesDecideTheBlocksTheLengthAndTheLimit) {
    std::vector<uint32_t> all160;
    for (uint32_t i = 0; i < 160; ++i) all160.push_back(i * 256);
    const std::vector<SizeCase> cases = {
        {0, {}, 0, true},
        {1, {0}, 4, true},
        {256, {0}, 256, true},
        {257, {0, 256}, 260, true},
        {40944, all160, 40944, true},
        {40945, {}, -1, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.size);
        // Drops the closes and stored data of the case before and starts the store ids afresh, so
        // that this save is given id 7 again and the counts below are its own.
        store->change([](sim::RgbStore::State& s) { s = sim::RgbStore::State(); });
        rec.clear();
        dev->clearRecords();
        const Bytes content = fileOf(c.size, static_cast<uint8_t>(c.size));
        TempFile file(content);
        if (c.saved) {
            save(0x99, file.path(), 30043, 0, kSaved);
        } else {
            refusedSave(0x99, file.path(), kTooLarge);
        }
        EXPECT_EQ(blockOffsets(), c.offsets);
        const std::vector<sim::SimFrame> closes = framesOf(kClose);
        if (c.closeLength < 0) {
            EXPECT_TRUE(closes.empty());
            // Without a close there is no payload to look at, and closes[0] below would read past
            // the end of an empty list.
            continue;
        }
        ASSERT_EQ(closes.size(), 1u);
        const Bytes p = closes[0].payload();
        ASSERT_EQ(p.size(), 13u);
        // The length is little-endian at payload bytes 6 and 7. For 260 they are 04 and 01, and 4
        // | 256 gives 260.
        EXPECT_EQ(p[6] | p[7] << 8, c.closeLength);
        // The checksum runs over the data padded to a multiple of 4, not over the 0xFF that fills
        // up the last block.
        EXPECT_EQ(sim::le32(p, 8), chipSum(padTo(content, 4)));
        EXPECT_EQ(p[12], 0x99);
        EXPECT_EQ(store->stored(7), c.size == 0 ? Bytes() : padTo(padTo(content, 4), 256));
        ASSERT_EQ(store->state().closes.size(), 1u);
        EXPECT_TRUE(store->state().closes[0].matched);
    }
}

// A single word gives 0 because it is also the last one. In the final case 0xFFFFFFFF + 2 wraps to
// 1, and the word of 0x55 bytes is left out.
TEST_F(RgbSaveTest, TheChecksumLeavesOutTheLastWordAndWraps) {
    struct Case {
        Bytes padded;
        uint32_t sum;
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{1, 2, 3, 4}, 0},
        {{1, 2, 3, 4, 9, 9, 9, 9}, 0x04030201},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}, 0x00000001},
    };
    for (const Case& c : cases) EXPECT_EQ(rgbChecksum(c.padded), c.sum) << c.padded.size();
}

// The offset appears in the command's name in the byte order of the frame: 256 is 0x00000100, sent
// as 00 01 00 00, hence 0x00010000. A 300-byte file is long enough for a second block.
TEST_F(RgbSaveTest, TheSecondBlockIsNamedByItsOffsetBytes) {
    TempFile file(fileOf(300));
    save(0, file.path(), 30043, 0, kSaved);
    size_t named = 0;
    for (const Event& e : rec.events())
        if (e.kind == Event::Api && e.message == "start command WRITE_RGB_0x00010000(0x0100)") ++named;
    EXPECT_EQ(named, 1u);
}

struct StoreIdCase {
    const char* name;
    sim::ChipFault fault;
    const char* line;  // logged at the error level
};

TEST_F(RgbSaveTest, WithoutAStoreIdOrAFileNothingIsWritten) {
    sim::ChipFault status1;
    status1.status = 1;
    sim::ChipFault eightBytes;
    // One data byte in place of two makes the answer 8 bytes long, where a complete one has 9, so
    // the 16-bit store id cannot be read from it.
    eightBytes.dataBytes = 1;
    const std::vector<StoreIdCase> cases = {
        {"status 1", status1, "Vove9275GetRGBStatusInfo response fail"},
        {"8 bytes", eightBytes, "Vove9275GetRGBStatusInfo ERROR payload not enough"},
    };
    TempFile file(fileOf(100));
    for (const StoreIdCase& c : cases) {
        SCOPED_TRACE(c.name);
        chip->setFault(kIdQuery, c.fault);
        rec.clear();
        dev->clearRecords();
        log->clear();
        refusedSave(1, file.path(), kNoStoreId);
        EXPECT_TRUE(framesOf(kBlockWrite).empty());
        EXPECT_TRUE(framesOf(kClose).empty());
        EXPECT_TRUE(log->contains(c.line));
        EXPECT_EQ(chipData()->rgb_store_id.load(), -1);
        // The missing-file part below needs the query to succeed, so that the refusal comes from
        // the file and not from the store id.
        chip->clearFault(kIdQuery);
    }

    rec.clear();
    dev->clearRecords();
    const std::string missing = TempFile::missingPath();
    refusedSave(1, missing, missing + "  open fail.");
    // The query is still sent once: the file is checked after the chip's answer has come.
    EXPECT_EQ(framesOf(kIdQuery).size(), 1u);
    EXPECT_TRUE(framesOf(kBlockWrite).empty());
}

// The second save is queued without waiting for the first. The store hands out 7 and then 9, so a
// file, length or parameter taken from the wrong save would show up under the wrong id.
TEST_F(RgbSaveTest, TwoSavesBackToBackEachWriteTheirOwnFile) {
    store->change([](sim::RgbStore::State& s) { s.storeIds = {7, 9}; });
    const Bytes first = fileOf(300, 1);
    const Bytes second = fileOf(600, 2);
    TempFile a(first);
    TempFile b(second);
    EXPECT_TRUE(fotaControl->saveRGB(0x11, a.path().c_str()));
    EXPECT_TRUE(fotaControl->saveRGB(0x22, b.path().c_str()));
    // Waits for two success records by count, since both saves end with the same message and
    // waitRecord would return at the first.
    ASSERT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) { return countIn(ev, 30043, 0, kSaved) == 2; }, 20000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->stored(7), padTo(first, 256));
    EXPECT_EQ(store->stored(9), padTo(second, 256));
    const sim::RgbStore::State s = store->state();
    ASSERT_EQ(s.closes.size(), 2u);
    EXPECT_EQ(s.closes[0].storeId, 7);
    EXPECT_EQ(s.closes[0].length, 300);
    EXPECT_EQ(s.closes[0].param, 0x11);
    EXPECT_TRUE(s.closes[0].matched);
    EXPECT_EQ(s.closes[1].storeId, 9);
    EXPECT_EQ(s.closes[1].length, 600);
    EXPECT_EQ(s.closes[1].param, 0x22);
    EXPECT_TRUE(s.closes[1].matched);
    // The handle's record holds what the last save was given.
    EXPECT_EQ(chipData()->rgbFilePath(), b.path());
    EXPECT_EQ(chipData()->rgb_param.load(), 0x22u);
}

struct ChangedFileCase {
    const char* name;
    std::function<void(const TempFile&)> change;
    std::function<std::string(const TempFile&)> message;
};

// The file is read again when its blocks are to be sent, so the check made earlier does not settle
// the matter. The first save fails with the message its check would have given, and the second one
// still runs to its end.
TEST_F(RgbSaveTest, AFileChangedAfterItsCheckIsReportedAndNotSent) {
    const std::vector<ChangedFileCase> cases = {
        {"deleted", [](const TempFile& f) { f.remove(); },
         [](const TempFile& f) { return f.path() + "  open fail."; }},
        {"grown past the limit", [](const TempFile& f) { f.write(fileOf(40945)); },
         [](const TempFile&) { return kTooLarge; }},
    };
    for (const ChangedFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        dev->clearRecords();
        TempFile first(fileOf(300, 1));
        const Bytes secondBytes = fileOf(600, 2);
        TempFile second(secondBytes);
        // The first save's check has passed when the second one's store id is asked for; its
        // save task runs after that answer. The first answer waits until both saves are queued,
        // so that the second store id query comes before the first save task.
        std::promise<void> queued;
        const std::shared_future<void> bothQueued = queued.get_future().share();
        store->change([&](sim::RgbStore::State& s) {
            // The whole state is replaced first. Setting the ids or the hook before this line
            // would lose them.
            s = sim::RgbStore::State();
            s.storeIds = {7, 9};
            s.beforeIdAnswer = [&c, &first, bothQueued](int n) {
                // The wait has a limit, so the chip's answer is not held up forever if the saves
                // are never queued.
                if (n == 1) bothQueued.wait_for(std::chrono::seconds(60));
                if (n == 2) c.change(first);
            };
        });
        EXPECT_TRUE(fotaControl->saveRGB(0x11, first.path().c_str()));
        EXPECT_TRUE(fotaControl->saveRGB(0x22, second.path().c_str()));
        // Releases the first answer, and must therefore come after both calls to saveRGB.
        queued.set_value();
        ASSERT_TRUE(waitRecord(30043, 0, kSaved));
        ASSERT_TRUE(waitIdle());
        // The hook refers to this round's file and case, so it is removed before they go out of
        // scope.
        store->change([](sim::RgbStore::State& s) { s.beforeIdAnswer = nullptr; });
        EXPECT_EQ(countOf(30044, kStatusFail, c.message(first)), 1u);
        EXPECT_EQ(countOf(30043, 0, kSaved), 1u);
        // Nothing was written under the first save's id, and the single close checked below
        // belongs to the second.
        EXPECT_TRUE(store->stored(7).empty());
        EXPECT_EQ(store->stored(9), padTo(secondBytes, 256));
        const sim::RgbStore::State s = store->state();
        ASSERT_EQ(s.closes.size(), 1u);
        EXPECT_EQ(s.closes[0].storeId, 9);
    }
}

// ---- refused answers, on a faster clock ----

class RgbSaveRefusalTest : public RgbSaveTest {
protected:
    // With a factor of 10, four waits of 3000 ms take about 1.2 seconds of real time.
    RgbSaveRefusalTest() : RgbSaveTest(10.0) {}
};

struct RefusalCase {
    const char* name;
    uint16_t cmdId;                                   // the command refused
    std::function<void(sim::RgbStore::State&)> knob;  // or null
    int status;                                       // a chip fault's status, or -1
    const char* line;
    int64_t timeoutMs;
    const char* timeout;  // the time-out record's command and result code
};

// A file of 100 bytes has one block, at offset 0, so the block cases concern that one command.
// They end with RESPONSE_TIMEOUT after waits of 3000 ms, while a refused close ends with
// ERROR_STATUS after waits of 2000 ms.
TEST_F(RgbSaveRefusalTest, ARefusedAnswerIsNotTakenAndTheCommandTimesOut) {
    const std::vector<RefusalCase> cases = {
        {"another offset", kBlockWrite, [](sim::RgbStore::State& s) { s.wrongEcho.insert(0); }, -1,
         "Vove9275WriteRGBData address not match", 3000, "WRITE_RGB_0x00000000(0x0100):RESPONSE_TIMEOUT"},
        {"10 bytes", kBlockWrite, [](sim::RgbStore::State& s) { s.shortEcho.insert(0); }, -1,
         "Vove9275WriteRGBData response_fail,data_not_enough", 3000, "WRITE_RGB_0x00000000(0x0100):RESPONSE_TIMEOUT"},
        {"status 1", kBlockWrite, nullptr, 1, "Vove9275WriteRGBData response_fail,status=1", 3000,
         "WRITE_RGB_0x00000000(0x0100):RESPONSE_TIMEOUT"},
        {"close with status 1", kClose, nullptr, 1, "check pure resp status fail", 2000,
         "Vove9275RGBWriteBinCRC(0x0100):ERROR_STATUS"},
    };
    TempFile file(fileOf(100));
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        store->change([&](sim::RgbStore::State& s) {
            s = sim::RgbStore::State();
            // The status cases have no knob, and calling an empty std::function would throw.
            if (c.knob) c.knob(s);
        });
        if (c.status >= 0) {
            sim::ChipFault f;
            f.status = c.status;
            chip->setFault(c.cmdId, f);
        }
        rec.clear();
        dev->clearRecords();
        log->clear();
        EXPECT_TRUE(fotaControl->saveRGB(0, file.path().c_str()));
        // Two results are due: the store id query's own record and the time-out that ends the
        // save.
        ASSERT_TRUE(rec.waitFor([&](const std::vector<Event>& ev) { return resultsOf(ev).size() >= 2; }, 20000));
        ASSERT_TRUE(waitIdle());
        chip->clearFault(c.cmdId);
        // The store id query's record, then the save's time-out.
        const std::vector<Event> r = results();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].type, -1);
        EXPECT_EQ(r[0].status, 0);
        EXPECT_EQ(r[1].type, -1);
        EXPECT_EQ(r[1].status, kStatusTimeout);
        EXPECT_EQ(r[1].message, std::string("KBMOUSE_RGB_SAVE->") + c.timeout + " timeout");
        EXPECT_EQ(countOf(30043, 0, kSaved), 0u);
        EXPECT_TRUE(log->contains(c.line)) << c.line;
        // Sent once and three times again, each after its time-out.
        const std::vector<sim::SimFrame> sent = framesOf(c.cmdId);
        EXPECT_EQ(sent.size(), 4u);
        const std::string sentName = c.cmdId == kClose ? "Vove9275RGBWriteBinCRC" : "WRITE_RGB_";
        std::vector<int64_t> ticks;
        for (const Event& e : rec.events()) {
            if (e.kind != Event::Api) continue;
            // Resend notices carry another type, so the name is needed just to find the first
            // send. It keeps out the notices of the other commands, such as the block written
            // before a refused close.
            if (e.type == 10002 || (isCommandNotice(e) && e.message.find(sentName) != std::string::npos))
                ticks.push_back(e.ticks);
        }
        ASSERT_EQ(ticks.size(), 4u);
        // Four ticks give three gaps, and none may be shorter than the command's time-out in
        // library milliseconds.
        for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE((ticks[i] - ticks[i - 1]) / platform::kTicksPerMs, c.timeoutMs);
    }
}

}  // namespace
