// The keyboard/mouse exports: the records the request exports queue, a few of them run against
// the simulated chip, the RGB exports, and the image-information exports over crafted files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/image_info.h"
#include "engine/digest.h"
#include "libLinker/host/general_host.h"
#include "tests/api/device_test_support.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/keyboard_mouse/temp_file.h"
#include "tests/sim/kbm_key_remap_service.h"
#include "tests/sim/kbm_rgb_frames_service.h"
#include "tests/sim/kbm_rgb_store_service.h"

namespace {

using namespace kbmtest;

constexpr const char* kKey = "YO8922UepqmekIkj";

// ---- the records the request exports queue ----

class KbmExportRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<devtest::RecordingDevice>(kHandle);
        device->mTarget = 12;
        ASSERT_EQ(sdk.addEntry(nullptr, device), kHandle);
    }
    void TearDown() override { DazaruSdkManager::getInstance().removeAll(); }
    std::shared_ptr<devtest::RecordingDevice> device;
};

struct RecordCase {
    const char* name;
    std::function<void(uint16_t)> call;
    int apiId;
    double param1;
    double param2;
    size_t blockSize;
};

TEST_F(KbmExportRecordsTest, EachExportQueuesItsRecord) {
    MouseKeyReMapInfo mouse{};
    mouse.keyid = 7;
    mouse.keytype = 6;
    KBKeyReMapInfo keyboard{};
    keyboard.keyid = 9;
    keyboard.keytype = 255;
    // clang-format off
    const std::vector<RecordCase> cases = {
        {"KBSetReportRate", [](uint16_t h) { KBSetReportRate(h, 0xFFFF); }, 110, 12, 65535, 0},
        {"MouseSetReportRate", [](uint16_t h) { MouseSetReportRate(h, 1000); }, 110, 12, 1000, 0},
        {"KBGetReportRate", [](uint16_t h) { KBGetReportRate(h); }, 111, 0, 0, 0},
        {"MouseGetReportRate", [](uint16_t h) { MouseGetReportRate(h); }, 111, 0, 0, 0},
        {"KBSetPowerSaving", [](uint16_t h) { KBSetPowerSaving(h, 1, 2, 0xFFFFFFFFu); }, 112, 0, 0, 12},
        {"MouseSetPowerSaving", [](uint16_t h) { MouseSetPowerSaving(h, 1, 2, 3); }, 112, 0, 0, 12},
        {"KBGetPowerSaving", [](uint16_t h) { KBGetPowerSaving(h); }, 113, 0, 0, 0},
        {"MouseGetPowerSaving", [](uint16_t h) { MouseGetPowerSaving(h); }, 113, 0, 0, 0},
        {"MouseGetKeyCount", [](uint16_t h) { MouseGetKeyCount(h); }, 114, 0, 0, 0},
        {"MouseSetKeyReMap", [&](uint16_t h) { MouseSetKeyReMap(h, mouse); }, 115, 7, 6, 204},
        {"MouseGetKeyReMap", [](uint16_t h) { MouseGetKeyReMap(h, 255); }, 116, 255, 0, 0},
        {"MouseSetDPI", [](uint16_t h) { MouseSetDPI(h, 2, static_cast<uint16_t>(70000)); }, 117, 2, 4464, 0},
        {"MouseGetDPI", [](uint16_t h) { MouseGetDPI(h); }, 118, 0, 0, 0},
        {"MouseSetDPILoopRange", [](uint16_t h) { MouseSetDPILoopRange(h, 5); }, 119, 5, 0, 0},
        {"MouseSetDPICurrent", [](uint16_t h) { MouseSetDPICurrent(h, 4); }, 120, 4, 0, 0},
        {"MouseChangeProfile", [](uint16_t h) { MouseChangeProfile(h, 2); }, 121, 2, 3, 0},
        {"KBChangeProfile", [](uint16_t h) { KBChangeProfile(h, 2); }, 121, 2, 4, 0},
        {"MouseGetProfile", [](uint16_t h) { MouseGetProfile(h); }, 122, 3, 0, 0},
        {"KBGetProfile", [](uint16_t h) { KBGetProfile(h); }, 122, 4, 0, 0},
        {"MouseSetDebounce", [](uint16_t h) { MouseSetDebounce(h, 30, 1); }, 123, 30, 1, 0},
        {"MouseGetDebounce", [](uint16_t h) { MouseGetDebounce(h, 7); }, 124, 7, 0, 0},
        {"MouseSetSensorLOD", [](uint16_t h) { MouseSetSensorLOD(h, 6); }, 125, 6, 0, 0},
        {"MouseGetSensorLOD", [](uint16_t h) { MouseGetSensorLOD(h); }, 126, 0, 0, 0},
        {"MouseSetMotionSync", [](uint16_t h) { MouseSetMotionSync(h, 1); }, 127, 1, 0, 0},
        {"MouseGetMotionSync", [](uint16_t h) { MouseGetMotionSync(h); }, 128, 0, 0, 0},
        {"MouseSetAngleSnapping", [](uint16_t h) { MouseSetAngleSnapping(h, 1); }, 129, 1, 0, 0},
        {"MouseGetAngleSnapping", [](uint16_t h) { MouseGetAngleSnapping(h); }, 130, 0, 0, 0},
        {"MouseSetRippleCtrl", [](uint16_t h) { MouseSetRippleCtrl(h, 0); }, 131, 0, 0, 0},
        {"MouseGetRippleCtrl", [](uint16_t h) { MouseGetRippleCtrl(h); }, 132, 0, 0, 0},
        {"MouseRestoreSetting", [](uint16_t h) { MouseRestoreSetting(h); }, 133, 3, 0, 0},
        {"KBRestoreSetting", [](uint16_t h) { KBRestoreSetting(h); }, 133, 4, 0, 0},
        {"MouseGetBattery", [](uint16_t h) { MouseGetBattery(h); }, 134, 3, 0, 0},
        {"KBGetBattery", [](uint16_t h) { KBGetBattery(h); }, 134, 4, 0, 0},
        {"MouseDeleteMarco", [](uint16_t h) { MouseDeleteMarco(h, "M1"); }, 135, 0, 0, 16},
        {"KBSetGamingMode", [](uint16_t h) { KBSetGamingMode(h, 2); }, 140, 2, 0, 0},
        {"KBGetGamingMode", [](uint16_t h) { KBGetGamingMode(h); }, 141, 0, 0, 0},
        {"KBSetKeyReMap", [&](uint16_t h) { KBSetKeyReMap(h, keyboard); }, 142, 9, 255, 174},
        {"KBGetKeyReMap", [](uint16_t h) { KBGetKeyReMap(h, 3); }, 143, 3, 0, 0},
        {"KBGetKeyReMapID", [](uint16_t h) { KBGetKeyReMapID(h); }, 144, 0, 0, 0},
        {"QueryRemoteDeviceList3IN1", [](uint16_t h) { QueryRemoteDeviceList3IN1(h); }, 145, 0, 0, 0},
        {"QueryRemoteDeviceListLinkType", [](uint16_t h) { QueryRemoteDeviceListLinkType(h, 2); }, 146, 2, 0, 0},
        {"KBMouseEnterLabtestMode", [](uint16_t h) { KBMouseEnterLabtestMode(h); }, 149, 0, 0, 0},
        {"ReConnectRemoteDevice", [](uint16_t h) { ReConnectRemoteDevice(h); }, 150, 0, 0, 0},
    };
    // clang-format on
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->listener.runs.clear();
        c.call(kHandle);
        ASSERT_EQ(device->listener.runs.size(), 1u);
        const ApiInfo& info = device->listener.runs[0];
        EXPECT_EQ(info.apiId, c.apiId);
        EXPECT_EQ(info.handle, kHandle);
        EXPECT_EQ(info.lockerKey, kKey);
        EXPECT_EQ(info.param1, c.param1);
        EXPECT_EQ(info.param2, c.param2);
        EXPECT_EQ(info.data.size(), c.blockSize);
        // A handle that names no device queues nothing.
        device->listener.runs.clear();
        c.call(0x0200);
        EXPECT_TRUE(device->listener.runs.empty());
    }
}

TEST_F(KbmExportRecordsTest, BlocksCarryTheCallersBytes) {
    MouseKeyReMapInfo mouse{};
    for (size_t i = 0; i < sizeof mouse; ++i) reinterpret_cast<uint8_t*>(&mouse)[i] = static_cast<uint8_t>(i + 1);
    KBKeyReMapInfo keyboard{};
    for (size_t i = 0; i < sizeof keyboard; ++i)
        reinterpret_cast<uint8_t*>(&keyboard)[i] = static_cast<uint8_t>(0xFF - i);
    MouseSetKeyReMap(kHandle, mouse);
    KBSetKeyReMap(kHandle, keyboard);
    KBSetPowerSaving(kHandle, 60, 300, 900);
    MouseDeleteMarco(kHandle, "ABCDEFGHIJKLMNOPQRST");  // 20 characters: the first 15 go
    MouseDeleteMarco(kHandle, nullptr);                  // nothing queued
    ASSERT_EQ(device->listener.runs.size(), 4u);
    EXPECT_EQ(device->listener.runs[0].data, Bytes(reinterpret_cast<uint8_t*>(&mouse), reinterpret_cast<uint8_t*>(&mouse) + 204));
    EXPECT_EQ(device->listener.runs[1].data,
              Bytes(reinterpret_cast<uint8_t*>(&keyboard), reinterpret_cast<uint8_t*>(&keyboard) + 174));
    EXPECT_EQ(device->listener.runs[2].data,
              (Bytes{0x3C, 0, 0, 0, 0x2C, 0x01, 0, 0, 0x84, 0x03, 0, 0}));
    Bytes name(16, 0);
    const std::string first15 = "ABCDEFGHIJKLMNO";
    std::copy(first15.begin(), first15.end(), name.begin());
    EXPECT_EQ(device->listener.runs[3].data, name);
}

TEST(KbmExportNames, TheSecondNamesAreTheSameFunctions) {
    EXPECT_EQ(reinterpret_cast<void (*)()>(&MouseSetReportRate), reinterpret_cast<void (*)()>(&KBSetReportRate));
    EXPECT_EQ(reinterpret_cast<void (*)()>(&MouseGetReportRate), reinterpret_cast<void (*)()>(&KBGetReportRate));
    EXPECT_EQ(reinterpret_cast<void (*)()>(&MouseSetPowerSaving), reinterpret_cast<void (*)()>(&KBSetPowerSaving));
    EXPECT_EQ(reinterpret_cast<void (*)()>(&MouseGetPowerSaving), reinterpret_cast<void (*)()>(&KBGetPowerSaving));
}

// ---- against the simulated chip ----

class KbmExportsSimTest : public KbmFixture {
protected:
    void SetUp() override {
        KbmFixture::SetUp();
        frames = sim::addRgbFrames(*chip, dev);
        keys = sim::addKeyRemaps(*chip);
        rgbStore = sim::addRgbStore(*chip);
    }
    void TearDown() override {
        KBMouseRGBStop(kHandle);
        KbmFixture::TearDown();
    }
    std::shared_ptr<sim::RgbFrameAnswers> frames;
    std::shared_ptr<sim::KeyRemapStore> keys;
    std::shared_ptr<sim::RgbStore> rgbStore;
};

TEST_F(KbmExportsSimTest, RequestsReachTheChipThroughTheExports) {
    Event r = run([] { MouseSetDPI(kHandle, 2, static_cast<uint16_t>(70000)); });
    EXPECT_EQ(r.type, 30011) << r.message;
    EXPECT_EQ(r.status, kStatusCancel);
    EXPECT_TRUE(log->contains("warning = DPI 3395 range 50~26000 (4464)"));
    chip->setData(0x30CF, {0x00, 0x40});
    r = run([] { KBGetBattery(kHandle); });
    EXPECT_EQ(r.type, 30034);
    EXPECT_EQ(r.value2, 0x40);
    EXPECT_TRUE(log->contains("MouseGetBattery DazaruDeviceType=UNKNOWN"));
    r = run([] { MouseGetBattery(kHandle); });
    EXPECT_EQ(r.type, 30022);
    dev->clearRecords();
    r = run([] { MouseDeleteMarco(kHandle, "ABCDEFGHIJKLMNOPQRST"); });
    EXPECT_EQ(r.type, 30026);
    const std::string first15 = "ABCDEFGHIJKLMNO";
    Bytes frame = {0x05, 0x5A, 0x11, 0x00, 0xD1, 0x30};
    frame.insert(frame.end(), first15.begin(), first15.end());
    EXPECT_EQ(sentFrames(), std::vector<Bytes>{onChip(frame)});
    r = run([] { MouseSetReportRate(kHandle, 500); });
    EXPECT_EQ(chip->written(0x3010), (Bytes{0xF4, 0x01}));
}

TEST_F(KbmExportsSimTest, RgbExports) {
    testing::internal::CaptureStdout();
    dev->clearRecords();
    const bool set = KBMouseRGBSet(kHandle, 3, "FF00A");
    const bool nullText = KBMouseRGBSet(kHandle, 3, nullptr);
    const bool unknown = KBMouseRGBSet(0x0200, 3, "FF00A");
    const std::vector<Bytes> afterSet = dev->writtenReports();
    frames->setStatus(0x80);
    KBMouseRGBStart(kHandle, 0, 0);
    const bool started = ctltest::eventually([] { return KBMouseRGBGetSpeed(kHandle) == 1; }, 60000);
    KBMouseRGBStop(kHandle);
    // Given back before any assertion, so that a failure is not swallowed with it.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    EXPECT_TRUE(set);
    EXPECT_FALSE(nullText);
    EXPECT_FALSE(unknown);
    ASSERT_EQ(afterSet.size(), 1u);
    EXPECT_EQ(Bytes(afterSet[0].begin(), afterSet[0].begin() + 15),
              (Bytes{0x06, 0x0C, 0x90, 0x05, 0x5A, 0x08, 0x00, 0xC0, 0x30, 0x00, 0x01, 0x01, 0xFF, 0x00, 0x0A}));
    const std::vector<Bytes> all = dev->writtenReports();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Bytes(all[1].begin(), all[1].begin() + 12),
              (Bytes{0x06, 0x09, 0x90, 0x05, 0x5A, 0x05, 0x00, 0xC0, 0x30, 0x80, 0x02, 0x00}));
    EXPECT_EQ(Bytes(all[2].begin(), all[2].begin() + 12),
              (Bytes{0x06, 0x09, 0x90, 0x05, 0x5A, 0x05, 0x00, 0xC0, 0x30, 0xFF, 0x03, 0x00}));
    EXPECT_EQ(KBMouseRGBGetSpeed(0x0200), 0);
    EXPECT_EQ(KBMouseRGBGetSpeed(kHandle), 1);
}

TEST_F(KbmExportsSimTest, RgbSaveRunsOnTheChipUpdateControl) {
    Bytes content(300, 0x5A);
    TempFile file(content);
    EXPECT_FALSE(KBMouseRGBSave(0x0200, 1, file.path().c_str()));
    EXPECT_FALSE(KBMouseRGBSave(kHandle, 1, nullptr));
    EXPECT_FALSE(device->existingControl(ControlKind::RU9275Fota));
    EXPECT_TRUE(KBMouseRGBSave(kHandle, 0x1234, file.path().c_str()));
    ASSERT_TRUE(rec.waitFor([](const std::vector<Event>& ev) {
        for (const Event& e : ev)
            if (e.kind == Event::Api && e.type == 30043 && e.message == "SaveRGB Data Successfully.") return true;
        return false;
    }));
    EXPECT_TRUE(device->existingControl(ControlKind::RU9275Fota));
    size_t starts = 0;
    for (const Event& e : records())
        if (e.type == 10001 && e.message == "SaveRGB Start") ++starts;
    EXPECT_EQ(starts, 1u);  // the refused calls started nothing
    content.resize(512, 0xFF);
    EXPECT_EQ(rgbStore->stored(7), content);
    const sim::RgbStore::State s = rgbStore->state();
    ASSERT_EQ(s.closes.size(), 1u);
    EXPECT_EQ(s.closes[0].param, 0x34);
    EXPECT_TRUE(s.closes[0].matched);
}

TEST_F(KbmExportsSimTest, RgbStartMakesTheControlAndUsesTheHandleOffTheChipTarget) {
    device->mTarget = 3;
    dev->clearRecords();
    KBMouseRGBStart(kHandle, 0, 0);
    KBMouseRGBStop(kHandle);
    const std::vector<Bytes> all = dev->writtenReports();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0][2], 0x00);  // the handle's low byte
    EXPECT_TRUE(device->existingControl(ControlKind::RU9275));
}

// ---- image information ----

// A package header: records from offset 256.
class Package {
public:
    Package() : bytes_(4096, 0) {}
    Package& text(uint16_t type, const std::string& t) {
        put16(type);
        put16(static_cast<uint16_t>(t.size()));
        for (char c : t) put8(static_cast<uint8_t>(c));
        return *this;
    }
    Package& record13(const std::string& t) {
        put16(0x13);
        put16(28);
        for (size_t i = 0; i < 16; ++i) put8(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
        pos_ += 12;
        return *this;
    }
    // An entry list of n entries of `size` bytes: the next record comes after them, whatever the
    // length field says.
    Package& list(uint16_t type, uint32_t n, size_t size) {
        put16(type);
        put16(0xFFFF);
        for (int i = 0; i < 4; ++i) put8(static_cast<uint8_t>(n >> (8 * i)));
        pos_ += n * size;
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    void put8(uint8_t b) { bytes_[pos_++] = b; }
    void put16(uint16_t w) {
        put8(static_cast<uint8_t>(w));
        put8(static_cast<uint8_t>(w >> 8));
    }
    Bytes bytes_;
    size_t pos_ = 256;
};

struct PackageCase {
    const char* name;
    Bytes file;
    int32_t kind;
    const char* text20;
    const char* category;
    const char* text13;
};

TEST(KbmImageInfo, PackageInfoFromCraftedHeaders) {
    const std::vector<PackageCase> cases = {
        {"dongle among other words", Package().text(0x21, "usb dongle v2").bytes(), 2, "", "usb dongle v2", ""},
        {"earbuds", Package().text(0x21, "earbuds").bytes(), 1, "", "earbuds", ""},
        {"headset", Package().text(0x21, "headset").bytes(), 0, "", "headset", ""},
        {"capital letter", Package().text(0x21, "Earbuds").bytes(), -1, "", "Earbuds", ""},
        {"all three texts",
         Package().text(0x20, "Model X").record13("1234567890ABCDEF").text(0x21, "headset").bytes(), 0, "Model X",
         "headset", "1234567890ABCDEF"},
        {"entry list of two", Package().list(0x12, 2, 12).text(0x21, "dongle").bytes(), 2, "", "dongle", ""},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.file);
        PackageInfo info;
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(getDfuBinPackageInfo(file.path().c_str(), &info), c.kind);
        EXPECT_STREQ(info.text20, c.text20);
        EXPECT_STREQ(info.product_category, c.category);
        EXPECT_STREQ(info.text13, c.text13);
        PackageInfo ex;
        EXPECT_EQ(GetDfuBinPackageInfoEx(0x0200, file.path().c_str(), &ex), c.kind);  // no device: still read
        EXPECT_EQ(std::memcmp(&ex, &info, sizeof ex), 0);
    }
    PackageInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(getDfuBinPackageInfo(TempFile::missingPath().c_str(), &info), -1);
    EXPECT_STREQ(info.text20, "");
    EXPECT_STREQ(info.product_category, "");
    EXPECT_EQ(getDfuBinPackageInfo(nullptr, &info), -1);
    EXPECT_EQ(GetDfuBinPackageInfoEx(0, "x", nullptr), -1);
}

TEST_F(KbmExportsSimTest, PackageInfoLogsOnTheDevice) {
    TempFile file(Package().text(0x21, "earbuds").bytes());
    PackageInfo info;
    EXPECT_EQ(GetDfuBinPackageInfoEx(kHandle, file.path().c_str(), &info), 1);
    EXPECT_TRUE(log->contains("tag = DazaruSDKApi, step = GetDfuBinPackageInfoEx"));
    EXPECT_TRUE(log->contains("tag = DazaruSDKApi, variable = product_category: earbuds"));
    const std::string missing = TempFile::missingPath();
    EXPECT_EQ(GetDfuBinPackageInfoEx(kHandle, missing.c_str(), &info), -1);
    EXPECT_TRUE(log->contains(", warning = " + missing + " open fail."));
}

// A USB MCU image: the CRC-32 of bytes 256 on, N, the text.
Bytes usbMcuImage(size_t size, const std::string& text, uint32_t n) {
    Bytes image(size, 0);
    for (size_t i = 256; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(image.data() + 8, &n, 4);
    std::copy(text.begin(), text.end(), image.begin() + 12);
    const uint32_t crc = calcCrc32(image.data() + 256, static_cast<uint32_t>(size - 256));
    std::memcpy(image.data(), &crc, 4);
    return image;
}

TEST(KbmImageInfo, UsbMcuImages) {
    struct Case {
        const char* name;
        Bytes image;
        int32_t result;
        const char* text;
    };
    Bytes badChecksum = usbMcuImage(2048, "MCU-1.0", 7);
    badChecksum[300] ^= 1;
    const std::vector<Case> cases = {
        {"valid", usbMcuImage(2048, "MCU-1.0", 7), 0, "MCU-1.0"},
        {"text with a zero", usbMcuImage(2048, std::string("AB\0CD", 5), 5), 0, "AB"},
        {"63 characters", usbMcuImage(1025, std::string(63, 'x'), 63), 0, nullptr},
        {"1024 bytes", usbMcuImage(1024, "MCU", 3), -2, nullptr},
        {"wrong checksum", badChecksum, -3, nullptr},
        {"N = 0", usbMcuImage(2048, "MCU", 0), -4, nullptr},
        {"N = 64", usbMcuImage(2048, "MCU", 64), -4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.image);
        char text[1024];
        std::memset(text, 0x55, sizeof text);
        testing::internal::CaptureStdout();
        const int32_t r = GetUsbMcuBinInfoEx(file.path().c_str(), text);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result);
        if (c.result == 0 && c.text) EXPECT_STREQ(text, c.text);
        if (c.result == 0 && !c.text) EXPECT_EQ(std::string(text), std::string(63, 'x'));
        if (c.result != 0) EXPECT_EQ(static_cast<uint8_t>(text[0]), 0x55);
        if (c.result == -3) {
            EXPECT_NE(out.find("checksum_1=0x"), std::string::npos);
            EXPECT_NE(out.find("checksum_2=0x"), std::string::npos);
        }
    }
    LogCapture slot0(0);
    char text[1024];
    const std::string missing = TempFile::missingPath();
    EXPECT_EQ(GetUsbMcuBinInfoEx(missing.c_str(), text), -1);
    EXPECT_TRUE(slot0.contains("warning=" + missing + " open fail."));
    EXPECT_EQ(GetUsbMcuBinInfoEx(nullptr, text), -1);
    EXPECT_EQ(GetUsbMcuBinInfoEx(missing.c_str(), nullptr), -1);
}

// A chip image: area 1 at flash 0x200000 + a1, area 2 behind it, each with its two texts.
Bytes chipImage(size_t size, uint32_t a1, uint32_t s1, uint32_t s2, bool bootloader = false) {
    Bytes image(size, 0);
    auto put32 = [&](uint64_t at, uint32_t v) {
        if (at + 4 <= image.size()) std::memcpy(image.data() + at, &v, 4);
    };
    auto putText = [&](uint64_t at, const std::string& t) {
        for (size_t i = 0; i < t.size() && at + i < image.size(); ++i) image[at + i] = static_cast<uint8_t>(t[i]);
    };
    put32(0x25E7, 0x200000 + a1);
    put32(a1, s1);
    if (bootloader) put32(a1 + 0x30, 0xA5A5B00A);
    putText(a1 + 0x34, "V1.0.0");
    putText(a1 + 0x44, "KM-CHIP-AREA-1");
    const uint64_t a2 = uint64_t{a1} + s1;
    put32(a2, s2);
    putText(a2 + 0x34, bootloader ? "V2.0.0" : "V1.0.0");
    putText(a2 + 0x44, bootloader ? "KM-CHIP-AREA-2" : "KM-CHIP-AREA-1");
    return image;
}

TEST(KbmImageInfo, ChipImages) {
    struct Case {
        const char* name;
        Bytes image;
        int32_t result;
        const char* first;
        const char* second;
    };
    Bytes secondDiffers = chipImage(200000, 0x3000, 0x8000, 0x8000);
    secondDiffers[0x3000 + 0x8000 + 0x34] = 'X';
    Bytes firstDiffers = chipImage(200000, 0x3000, 0x8000, 0x8000);
    firstDiffers[0x3000 + 0x8000 + 0x44 + 31] = 'X';
    Bytes longText = chipImage(200000, 0x3000, 0x8000, 0x8000);
    for (size_t i = 0; i < 32; ++i) longText[0x3000 + 0x44 + i] = longText[0x3000 + 0x8000 + 0x44 + i] = 'L';
    const std::vector<Case> cases = {
        {"A/B image", chipImage(200000, 0x3000, 0x8000, 0x8000), 0, "KM-CHIP-AREA-1", "V1.0.0"},
        {"exactly 102400 bytes", chipImage(102400, 0x3000, 0x8000, 0x8000), 0, "KM-CHIP-AREA-1", "V1.0.0"},
        {"one byte short", chipImage(102399, 0x3000, 0x8000, 0x8000), -2, nullptr, nullptr},
        {"area 1 past the end", chipImage(200000, 300000, 0x8000, 0x8000), -3, nullptr, nullptr},
        {"area 1 below 0x200000", [] {
             Bytes b = chipImage(200000, 0x3000, 0x8000, 0x8000);
             const uint32_t low = 0x1000;
             std::memcpy(b.data() + 0x25E7, &low, 4);
             return b;
         }(), -3, nullptr, nullptr},
        {"area 2 near 2^32", chipImage(200000, 0x3000, 0xFFFFFFF0u, 0x8000), -3, nullptr, nullptr},
        {"area 2 texts past the end", chipImage(200000, 0x3000, 200000 - 0x3000 - 0x50, 0x8000), -3, nullptr, nullptr},
        {"sizes differ", chipImage(200000, 0x3000, 0x8000, 0x8001), -4, nullptr, nullptr},
        {"second text differs", secondDiffers, -5, nullptr, nullptr},
        {"first text differs", firstDiffers, -6, nullptr, nullptr},
        {"bootloader, sizes differ", chipImage(200000, 0x3000, 0x8000, 0x4000, true), 0, "KM-CHIP-AREA-2", "V2.0.0"},
        {"32-character text", longText, 0, nullptr, "V1.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.image);
        ChipImageInfo info;
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(GetDfuDeviceBinInfoEx(file.path().c_str(), &info), c.result);
        if (c.result != 0) {
            EXPECT_EQ(static_cast<uint8_t>(info.first_text[0]), 0x55);
            continue;
        }
        EXPECT_STREQ(info.first_text, c.first ? c.first : std::string(31, 'L').c_str());
        EXPECT_STREQ(info.second_text, c.second);
    }
    LogCapture slot0(0);
    ChipImageInfo info;
    TempFile small(Bytes(102399, 0));
    EXPECT_EQ(GetDfuDeviceBinInfoEx(small.path().c_str(), &info), -2);
    EXPECT_TRUE(slot0.contains("file_size too small."));
    const std::string missing = TempFile::missingPath();
    EXPECT_EQ(GetDfuDeviceBinInfoEx(missing.c_str(), &info), -1);
    EXPECT_TRUE(slot0.contains("warning=" + missing + " open fail."));
    EXPECT_EQ(GetDfuDeviceBinInfoEx(nullptr, &info), -1);
}

}  // namespace
