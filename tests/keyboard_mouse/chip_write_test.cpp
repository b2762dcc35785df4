// The chip update's write half: the image check, the target area and its erase plan, the
// 256-byte writes, the bootloader CRC-32 patch, and the programming with its recovery, against
// the simulated chip's flash.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/digest.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/chip_write.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "tests/keyboard_mouse/chip_image_builder.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/keyboard_mouse/temp_file.h"
#include "tests/sim/kbm_chip_update_sim.h"

namespace {

using namespace kbmtest;

std::string formatHex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

std::shared_ptr<RU9275FotaData> chipRecord() { return RU9275FotaDataMap::getInstance().getRU9275FotaData(kHandle); }

// The chip's state as the status answer would leave it: A/B areas matching the image, or a
// bootloader chip.
void setChip(const ChipImageSpec& spec, uint8_t codeArea, bool bootloader = false) {
    RU9275ChipStatus s;
    s.code_area = codeArea;
    s.area1_start_address = bootloader ? kBootloaderMark : spec.area1Flash - 0x200000;
    s.area2_start_address = spec.area2Flash - 0x200000;
    chipRecord()->setStatus(s);
}

uint32_t wordSum(const std::vector<uint8_t>& bytes, uint64_t start, uint64_t length) {
    uint32_t sum = 0;
    sumWords(bytes, start, length, sum);
    return sum;
}

std::vector<uint32_t> eraseSteps(const std::vector<std::shared_ptr<BaseVovePacket>>& cmds) {
    std::vector<uint32_t> steps;
    for (const auto& c : cmds)
        if (auto e = std::dynamic_pointer_cast<Vove9275ErasePartition>(c)) steps.push_back(e->mValues[1]);
    return steps;
}

// ---- the image check ----

struct CheckCase {
    const char* name;
    ChipImageSpec image;
    bool bootloaderChip;
    std::function<void(RU9275ChipStatus&)> chipChange;  // after the matching status
    std::function<void(ChipImage&)> fileChange;
    bool result;
    const char* message;
};

TEST(ChipImageCheck, TheImageMustFitTheChip) {
    ChipImageSpec ab;
    ChipImageSpec boot;
    boot.bootloader = true;
    ChipImageSpec exact;
    exact.fileSize = 102400;
    ChipImageSpec small;
    small.fileSize = 102399;
    ChipImageSpec tinyBootArea = boot;
    tinyBootArea.size2 = 51;
    const std::vector<CheckCase> cases = {
        {"bootloader chip, bootloader image", boot, true, nullptr, nullptr, true, ""},
        {"bootloader chip, A/B image", ab, true, nullptr, nullptr, false,
         "Device is Bootloader DFU, but Bin file is A/B Image DFU."},
        {"A/B chip, bootloader image", boot, false, nullptr, nullptr, false,
         "Device is  A/B Image DFU, but Bin file is Bootloader DFU."},
        {"A/B chip, A/B image", ab, false, nullptr, nullptr, true, ""},
        {"area 1 start differs", ab, false, [](RU9275ChipStatus& s) { s.area1_start_address += 0x1000; }, nullptr,
         false, "Start address of bin file and device are NOT match."},
        {"area 2 start differs", ab, false, [](RU9275ChipStatus& s) { s.area2_start_address += 4; }, nullptr, false,
         "Start address of bin file and device are NOT match."},
        {"102400 bytes", exact, false, nullptr, nullptr, true, ""},
        {"102399 bytes", small, false, nullptr, nullptr, false, "File size too samll"},
        {"area 2 past the end", ab, false, nullptr,
         [](ChipImage& f) { f.put32(f.area2(), 0x100000); }, false, "Bin file area out of range."},
        {"area 1 past the end", ab, false, [](RU9275ChipStatus& s) { s.area2_start_address = 0; },
         [](ChipImage& f) {
             f.put32(f.area1(), 0xFFFFFF00u);  // S1 near 2^32: area 2 lands far outside
             f.put32(0x25F0, 0x200000);
         },
         false, "Bin file area out of range."},
        {"bootloader area under 52 bytes", tinyBootArea, true, nullptr, nullptr, false, "Bin file area out of range."},
        // An empty area would pass its checksum of nothing and be switched to.
        {"area 2 to write, of size 0", ab, false, nullptr, [](ChipImage& f) { f.put32(f.area2(), 0); }, false,
         "Bin file area out of range."},
        {"area 1 of size 0: area 2 empty too", ab, false, nullptr, [](ChipImage& f) { f.put32(f.area1(), 0); }, false,
         "Bin file area out of range."},
        {"area 1 to write, area 2 of size 0", ab, false, [](RU9275ChipStatus& s) { s.code_area = 2; },
         [](ChipImage& f) { f.put32(f.area2(), 0); }, true, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipImage image(c.image);
        if (c.fileChange) c.fileChange(image);
        TempFile file(image.bytes());
        setChip(c.image, 1, c.bootloaderChip);
        if (c.chipChange) {
            RU9275ChipStatus s = chipRecord()->status();
            c.chipChange(s);
            chipRecord()->setStatus(s);
        }
        chipRecord()->setBinFilePath(file.path());
        RU9275EraseTask task(kHandle);
        std::string message;
        EXPECT_EQ(task.checkBinFile(message), c.result);
        EXPECT_EQ(message, c.message);
    }
    // A missing file: false, the message as it was.
    chipRecord()->setBinFilePath(TempFile::missingPath());
    RU9275EraseTask task(kHandle);
    std::string message = "kept";
    EXPECT_FALSE(task.checkBinFile(message));
    EXPECT_EQ(message, "kept");
}

// ---- the planning ----

class ChipPlanningTest : public ::testing::Test {
protected:
    // The handle routes to the chip as a target-12 device's does.
    void SetUp() override {
        std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(kHandle);
        fota->mTargetDevice = 12;
        fota->mCmdRecipient = 12;
    }
    // Plans the image on a chip in that state; the failure text, if the planning stops.
    std::shared_ptr<RU9275EraseTask> plan(const ChipImage& image, uint8_t codeArea, bool bootloaderChip,
                                          const ChipImageSpec& spec) {
        file = std::make_unique<TempFile>(image.bytes());
        setChip(spec, codeArea, bootloaderChip);
        chipRecord()->setBinFilePath(file->path());
        auto task = std::make_shared<RU9275EraseTask>(kHandle);
        failure.clear();
        task->mOnFailure = [this](const std::string& text) { failure = text; };
        task->genTaskCmdList();
        return task;
    }
    std::unique_ptr<TempFile> file;
    std::string failure;
};

TEST_F(ChipPlanningTest, TheAreaNotRunningIsWrittenWithItsChecksum) {
    ChipImageSpec spec;
    ChipImage image(spec);
    auto task = plan(image, 1, false, spec);
    EXPECT_EQ(failure, "");
    std::shared_ptr<RU9275FotaData> data = chipRecord();
    EXPECT_EQ(data->target_code_area.load(), 2);
    EXPECT_EQ(data->target_bin_size.load(), spec.size2);
    EXPECT_EQ(data->target_bin_checksum.load(), wordSum(image.bytes(), image.area2(), spec.size2));
    // The writes: area 2's bytes at the area-2 start, all-0xFF blocks left out.
    const auto writes = data->programCommands();
    const std::vector<uint8_t> area = image.areaImage(2);
    size_t expected = 0;
    for (size_t b = 0; b < area.size() / 256; ++b)
        if ((b % 4) != 3) ++expected;
    ASSERT_EQ(writes.size(), expected);
    auto first = std::dynamic_pointer_cast<Vove9275WritePartition>(writes[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->address(), spec.area2Flash);
    EXPECT_EQ(first->mName, "WRITE_" + uint32ToLittleEndianHex(spec.area2Flash) + "(0x0100)");
    // The frame: CRC-8, the address, the 256 bytes.
    const Bytes& raw = first->mRawPacket;
    ASSERT_EQ(raw.size(), 1u + 6 + 261);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 7), (Bytes{0x90, 0x05, 0x5A, 0x07, 0x01, 0x02, 0x30}));
    EXPECT_EQ(raw[7], calcCrc8(area.data(), 256));
    EXPECT_EQ(Bytes(raw.begin() + 8, raw.begin() + 12), (Bytes{0x00, 0x00, 0x24, 0x00}));
    EXPECT_EQ(Bytes(raw.begin() + 12, raw.end()), Bytes(area.begin(), area.begin() + 256));
    EXPECT_EQ(eraseSteps(task->mTaskCmdList), (std::vector<uint32_t>{0x1000, 0x1000}));

    // Running area 2: area 1 is written.
    plan(image, 2, false, spec);
    EXPECT_EQ(chipRecord()->target_code_area.load(), 1);
    EXPECT_EQ(chipRecord()->target_bin_size.load(), spec.size1);
    EXPECT_EQ(chipRecord()->target_bin_checksum.load(), wordSum(image.bytes(), image.area1(), spec.size1));
}

struct EraseCase {
    const char* name;
    uint32_t start;
    uint32_t size;
    std::vector<uint32_t> steps;
};

TEST_F(ChipPlanningTest, ErasesTakeTheLargestAlignedSteps) {
    const std::vector<EraseCase> cases = {
        {"64 KB boundary, 0x14000 bytes", 0x250000, 0x14000, {0x10000, 0x1000, 0x1000, 0x1000, 0x1000}},
        {"32 KB past a 64 KB boundary, 128 KB", 0x258000, 0x20000, {0x8000, 0x10000, 0x8000}},
        {"last byte opens a new sector", 0x250000, 0x1001, {0x1000, 0x1000}},
        {"one 64 KB step", 0x00010000, 0x10000, {0x10000}},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipImageSpec spec;
        spec.bootloader = true;  // area 2 written, wherever it starts
        spec.area2Flash = c.start;
        spec.size2 = c.size;
        spec.fileSize = 0x3000 + spec.size1 + c.size + 0x100;
        if (spec.fileSize < 102400) spec.fileSize = 102400;
        auto task = plan(ChipImage(spec), 1, true, spec);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(eraseSteps(task->mTaskCmdList), c.steps);
    }
    // The frame and name of an erase of 64 KB at 0x10000.
    ChipImageSpec spec;
    spec.bootloader = true;
    spec.area2Flash = 0x00010000;
    spec.size2 = 0x10000;
    auto task = plan(ChipImage(spec), 1, true, spec);
    ASSERT_FALSE(task->mTaskCmdList.empty());
    EXPECT_EQ(task->mTaskCmdList[0]->mName, "ERASE_0x00000100(0x0100)");
    EXPECT_EQ(task->mTaskCmdList[0]->mRawPacket,
              (Bytes{0x90, 0x05, 0x5A, 0x0A, 0x00, 0x01, 0x30, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}));
}

TEST_F(ChipPlanningTest, BlocksArePaddedAndAllFFBlocksLeftOut) {
    ChipImageSpec spec;
    spec.bootloader = true;
    spec.area2Flash = 0x10000;
    spec.size2 = 0x1001;
    ChipImage image(spec);
    // A block of 0xFF only, and a last block of one data byte.
    for (size_t i = 0; i < 256; ++i) image.bytes()[image.area2() + 0x200 + i] = 0xFF;
    image.bytes()[image.area2() + 0x1000] = 0x5A;
    plan(image, 1, true, spec);
    const auto writes = chipRecord()->programCommands();
    // 16 full blocks, of which blocks 2, 3, 7, 11 and 15 hold only 0xFF, and the last one.
    ASSERT_EQ(writes.size(), 12u);
    auto last = std::dynamic_pointer_cast<Vove9275WritePartition>(writes.back());
    EXPECT_EQ(last->address(), 0x11000u);
    Bytes padded(256, 0xFF);
    padded[0] = 0x5A;
    EXPECT_EQ(Bytes(last->mBytes.begin(), last->mBytes.end()), padded);
    EXPECT_EQ(writes[0]->mName, "WRITE_0x00000100(0x0100)");

    // A padded last block of 0xFF bytes gives no command either.
    image.bytes()[image.area2() + 0x1000] = 0xFF;
    plan(image, 1, true, spec);
    EXPECT_EQ(chipRecord()->programCommands().size(), 11u);
}

TEST_F(ChipPlanningTest, ABootloaderChipGetsTheCrcPatchedImage) {
    ChipImageSpec spec;
    spec.bootloader = true;
    ChipImage image(spec);
    plan(image, 1, true, spec);
    EXPECT_EQ(failure, "");
    std::vector<uint8_t> patched = image.areaImage(2);
    const uint32_t crc = calcCrc32(patched.data() + 52, static_cast<uint32_t>(patched.size() - 52));
    std::memcpy(patched.data() + 48, &crc, 4);
    uint32_t sum = 0;
    for (size_t at = 0; at + 4 < patched.size(); at += 4) {  // without its last whole word
        uint32_t w;
        std::memcpy(&w, patched.data() + at, 4);
        sum += w;
    }
    EXPECT_EQ(chipRecord()->target_code_area.load(), 2);
    EXPECT_EQ(chipRecord()->target_bin_checksum.load(), sum);
    const auto writes = chipRecord()->programCommands();
    auto first = std::dynamic_pointer_cast<Vove9275WritePartition>(writes[0]);
    EXPECT_EQ(Bytes(first->mBytes.begin() + 48, first->mBytes.begin() + 52),
              Bytes(patched.begin() + 48, patched.begin() + 52));
}

TEST_F(ChipPlanningTest, EarlyStopsBuildNothing) {
    ChipImageSpec spec;
    ChipImage image(spec);
    struct Stop {
        const char* name;
        std::function<void()> arrange;
        const char* text;
    };
    ChipImageSpec unaligned = spec;
    unaligned.bootloader = true;
    unaligned.area2Flash = 0x250100;
    // The image with one word changed, planned on a chip running that area.
    auto planEdited = [&](uint64_t at, uint32_t word, uint8_t codeArea) {
        ChipImage edited(spec);
        edited.put32(at, word);
        plan(edited, codeArea, false, spec);
    };
    const std::vector<Stop> stops = {
        {"working area 3", [&] { plan(image, 3, false, spec); }, "RU9275EraseTask(0x0100) working area error."},
        {"addresses differ",
         [&] {
             ChipImageSpec other = spec;
             other.area2Flash += 0x1000;
             plan(image, 1, false, other);
         },
         "check_address not_match"},
        {"short file", [&] { plan(ChipImage([] { ChipImageSpec s; s.fileSize = 1000; return s; }()), 1, false, spec); },
         "File size too samll"},
        {"unaligned start", [&] { plan(ChipImage(unaligned), 1, true, unaligned); }, "Start address is not 4 KB aligned."},
        {"area out of range", [&] { planEdited(image.area2(), 0x7FFFFFFF, 1); }, "Bin file area out of range."},
        {"area to write empty", [&] { planEdited(image.area1(), 0, 2); }, "Bin file area out of range."},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        s.arrange();
        EXPECT_EQ(failure, s.text);
        EXPECT_TRUE(chipRecord()->programCommands().empty());
    }
    // A file that no longer opens.
    setChip(spec, 1);
    const std::string missing = TempFile::missingPath();
    chipRecord()->setBinFilePath(missing);
    RU9275EraseTask task(kHandle);
    task.mOnFailure = [this](const std::string& text) { failure = text; };
    task.genTaskCmdList();
    EXPECT_EQ(failure, missing + " open fail.");
    EXPECT_TRUE(task.mTaskCmdList.empty());
}

// ---- the programming, against the simulated chip's flash ----

class ChipProgramTest : public KbmFixture {
protected:
    explicit ChipProgramTest(double clockFactor = 1.0) : KbmFixture(clockFactor) {}
    void SetUp() override {
        KbmFixture::SetUp();
        update = std::make_unique<sim::ChipUpdateSim>(*chip);
        fotaControl = device->getRU9275FotaControl();
        spec.bootloader = false;
        image = std::make_unique<ChipImage>(spec);
        file = std::make_unique<TempFile>(image->bytes());
        setChip(spec, 1);
        chipRecord()->setBinFilePath(file->path());
    }
    void TearDown() override {
        fotaControl.reset();
        // The library's threads end in the fixture's tear-down; the chip's update side goes after.
        KbmFixture::TearDown();
        update.reset();
    }
    // Queues the erase and program tasks as the update does, the program task reporting its end.
    void queueWrite() {
        auto erase = std::make_shared<RU9275EraseTask>(kHandle);
        auto program = std::make_shared<RU9275ProgramTask>(kHandle);
        erase->mOnFailure = program->mOnFailure = fotaControl->writeFailureHandler();
        program->mIsReportResult = true;
        fotaControl->addTask(erase);
        fotaControl->addTask(program);
    }
    std::vector<uint32_t> writtenAddresses() const {
        std::vector<uint32_t> out;
        for (const sim::SimFrame& f : dev->commands())
            if (f.cmdId() == 0x3002) out.push_back(sim::le16(f.bytes, 7) | uint32_t{sim::le16(f.bytes, 9)} << 16);
        return out;
    }
    std::vector<Bytes> eraseFrames() const {
        std::vector<Bytes> out;
        for (const sim::SimFrame& f : dev->commands())
            if (f.cmdId() == 0x3001) out.push_back(f.payload());
        return out;
    }
    ChipImageSpec spec;
    std::unique_ptr<ChipImage> image;
    std::unique_ptr<TempFile> file;
    std::unique_ptr<sim::ChipUpdateSim> update;
    std::shared_ptr<DazaruRU9275FotaControl> fotaControl;
};

TEST_F(ChipProgramTest, TheFlashEndsHoldingTheAreaImage) {
    const Event r = run([&] { queueWrite(); });
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(update->flash(spec.area2Flash, spec.size2), image->areaImage(2));
    EXPECT_EQ(eraseFrames().size(), 2u);
    EXPECT_TRUE(log->contains("RU9275ProgramTask genTaskCmdList, taskCmdList.size=()="));
}

TEST_F(ChipProgramTest, ACrcFailureErasesItsSectorAgainAndWritesFromThere) {
    struct Case {
        const char* name;
        bool shortAnswer;
    };
    for (const Case c : {Case{"11-byte answer", false}, Case{"short answer", true}}) {
        SCOPED_TRACE(c.name);
        const uint32_t failing = spec.area2Flash + 0x1100;
        update->change([&](sim::ChipUpdateSim::State& s) {
            s = sim::ChipUpdateSim::State();
            s.crcFailures[failing] = 1;
            if (c.shortAnswer) s.shortFailureEcho.insert(failing);
        });
        dev->clearRecords();
        log->clear();
        const Event r = run([&] { queueWrite(); });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(update->flash(spec.area2Flash, spec.size2), image->areaImage(2));
        // The first pass up to the failed block, then the sector's erase and every block from it.
        const std::vector<Bytes> erases = eraseFrames();
        ASSERT_EQ(erases.size(), 3u);
        const uint32_t sector = failing & ~0xFFFu;
        EXPECT_EQ(erases[2], (Bytes{static_cast<uint8_t>(sector), static_cast<uint8_t>(sector >> 8),
                                    static_cast<uint8_t>(sector >> 16), static_cast<uint8_t>(sector >> 24), 0x00, 0x10,
                                    0x00, 0x00}));
        std::vector<uint32_t> after;
        bool seen = false;
        for (uint32_t a : writtenAddresses()) {
            if (seen) after.push_back(a);
            if (a == failing) seen = true;
        }
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), sector);
        EXPECT_TRUE(log->contains("Vove9275WritePartition crc8_fail"));
        EXPECT_TRUE(log->contains("RU9275ProgramTask retry_4k"));
        EXPECT_TRUE(log->contains("RU9275ProgramTask address_4k=0x" + formatHex(sector)));
    }
}

TEST_F(ChipProgramTest, TheFourthCrcFailureEndsTheRun) {
    const uint32_t failing = spec.area2Flash + 0x100;
    update->change([&](sim::ChipUpdateSim::State& s) { s.crcFailures[failing] = -1; });
    const Event r = run([&] { queueWrite(); });
    EXPECT_EQ(r.type, 10013);
    EXPECT_EQ(r.status, kStatusFail);
    EXPECT_EQ(r.message, "RU9275ProgramTask retry_4k limit");
    EXPECT_EQ(eraseFrames().size(), 2u + 3u);
    EXPECT_TRUE(ctltest::eventually([&] { return fotaControl->getCurrentTask() == nullptr; }));
}

TEST_F(ChipProgramTest, EachEarlyStopReportsAndWritesNothing) {
    setChip(spec, 3);
    const Event r = run([&] { queueWrite(); });
    EXPECT_EQ(r.type, 10013);
    EXPECT_EQ(r.status, kStatusFail);
    EXPECT_EQ(r.message, "RU9275EraseTask(0x0100) working area error.");
    EXPECT_TRUE(writtenAddresses().empty());
    EXPECT_TRUE(eraseFrames().empty());
    EXPECT_TRUE(ctltest::eventually([&] { return fotaControl->getCurrentTask() == nullptr; }));
    EXPECT_EQ(fotaControl->queuedTaskCount(), 0u);
}

class ChipProgramTimeoutTest : public ChipProgramTest {
protected:
    ChipProgramTimeoutTest() : ChipProgramTest(100.0) {}
};

TEST_F(ChipProgramTimeoutTest, RefusedWriteAnswersTakeTheTimeOutRoad) {
    struct Case {
        const char* name;
        std::function<void(sim::ChipUpdateSim::State&, uint32_t)> fault;
        std::function<void(uint32_t)> chipFault;
        std::vector<std::string> lines;
    };
    const uint32_t block = spec.area2Flash + 0x100;
    const std::vector<Case> cases = {
        {"another address", [](sim::ChipUpdateSim::State& s, uint32_t a) { s.wrongEcho.insert(a); }, nullptr,
         {"Vove9275WritePartition address=0x" + formatHex(block),
          "Vove9275WritePartition address_rsp=0x" + formatHex(block + 0x100), "Vove9275WritePartition address not match"}},
        {"status 1", nullptr,
         [&](uint32_t) {
             sim::ChipFault f;
             f.status = 1;
             chip->setFault(0x3002, f);
         },
         {"Vove9275WritePartition response_fail,status=1"}},
        {"status 0, 10 bytes", [](sim::ChipUpdateSim::State& s, uint32_t a) { s.shortEcho.insert(a); }, nullptr,
         {"Vove9275WritePartition response_fail,data_not_enough"}},
        {"CRC failure naming another block",
         [](sim::ChipUpdateSim::State& s, uint32_t a) {
             s.crcFailures[a] = -1;
             s.wrongEcho.insert(a);
         },
         nullptr, {"Vove9275WritePartition crc8_fail", "Vove9275WritePartition address not match"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        update->change([&](sim::ChipUpdateSim::State& s) {
            s = sim::ChipUpdateSim::State();
            if (c.fault) c.fault(s, block);
        });
        if (c.chipFault) c.chipFault(block);
        dev->clearRecords();
        log->clear();
        rec.clear();
        const Event r = run([&] { queueWrite(); });
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.status, kStatusTimeout);
        EXPECT_NE(r.message.find("RU9275_PORGRAM->WRITE_"), std::string::npos) << r.message;
        for (const std::string& l : c.lines) EXPECT_TRUE(log->contains(l)) << l;
        chip->clearFault(0x3002);
    }
}

}  // namespace
