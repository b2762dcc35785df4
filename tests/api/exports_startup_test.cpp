// The start-up, shut-down, handle and callback exports, driven through the public header only,
// against simulated devices. The SDK manager is looked into only to see which controls exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/sim_device.h"

namespace {

using ctltest::Event;
using ctltest::Recorder;
using ctltest::eventually;
using Kind = DazaruBaseDevice::ControlKind;

constexpr uint16_t kVidA = 0x1234, kPidA = 0x5678;
constexpr uint16_t kVidB = 0x1234, kPidB = 0x9ABC;

uint32_t ids(uint16_t vid, uint16_t pid) { return static_cast<uint32_t>(vid) | static_cast<uint32_t>(pid) << 16; }

InitParams params(uint16_t vid, uint16_t pid, uint32_t target = 0, DzApiResultCallback api = &ctltest::onApiResult,
                  DzLogCallback log = nullptr) {
    InitParams p{};
    p.vid = vid;
    p.pid = pid;
    p.connectedDeviceType = 0;
    p.targetDevice = target;
    p.logCallback = log;
    p.apiResultCallback = api;
    return p;
}

// Log lines of the callbacks handed to the exports, by callback.
struct LogLines {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
    void add(int level, const char* text) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(level, text ? text : "");
    }
    std::vector<std::pair<int, std::string>> copy() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    bool contains(const std::string& fragment) {
        for (const auto& l : copy())
            if (l.second.find(fragment) != std::string::npos) return true;
        return false;
    }
};
LogLines gFirstLog, gSecondLog;
void firstLog(int level, const char* text) { gFirstLog.add(level, text); }
void secondLog(int level, const char* text) { gSecondLog.add(level, text); }

void otherApiResult(Result) {}
void updateResult(int, int, const char*) {}

class ExportsStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseDazaruSDKEx();
        sim::unplugAll();
        gFirstLog.clear();
        gSecondLog.clear();
        ctltest::gRecorder = &rec;
        devA = plugHeadset(kVidA, kPidA);
    }
    void TearDown() override {
        CloseDazaruSDKEx();
        registerSetLogEnqueueCallback(nullptr);
        DazaruSdkManager::getInstance().oldApiConnectedDeviceType = -1;
        ctltest::gRecorder = nullptr;
        pairs.clear();
        sim::unplugAll();
    }

    // A device that answers the product-category query as a headset (category 6).
    std::shared_ptr<sim::SimDevice> plugHeadset(uint16_t vid, uint16_t pid) {
        auto dev = sim::SimDevice::create(vid, pid);
        auto pair = std::make_unique<sim::EarbudPairSim>(dev);
        pair->update([](sim::EarbudPairSim& p) {
            const std::string text = "KR7756_HEADSET";
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        });
        sim::addCommonQueries(*pair);
        pairs.push_back(std::move(pair));
        sim::plug(dev);
        return dev;
    }

    static std::shared_ptr<DazaruBaseDevice> device(uint16_t handle) {
        return DazaruSdkManager::getInstance().getDevice(handle);
    }
    static bool hasControl(uint16_t handle, Kind kind) {
        auto d = device(handle);
        return d && d->existingControl(kind) != nullptr;
    }
    static size_t productCategoryReads(const sim::SimDevice& dev) {
        size_t n = 0;
        for (const auto& f : dev.commands())
            if (f.cmdId() == 0x0A0C && f.payload().size() >= 2 && f.payload()[0] == 0x02 && f.payload()[1] == 0x10) ++n;
        return n;
    }
    // Waits for the one product-category result and for the common control to go idle.
    void waitForProductCategory(uint16_t handle) {
        ASSERT_TRUE(rec.waitForCount(Event::Api, 9001, 0, 1));
        ASSERT_TRUE(eventually([&] {
            auto d = device(handle);
            auto common = d ? d->existingControl(Kind::Common) : nullptr;
            return common && !common->getCurrentTask() && common->queuedTaskCount() == 0;
        }));
    }

    Recorder rec;
    std::shared_ptr<sim::SimDevice> devA;
    std::vector<std::unique_ptr<sim::EarbudPairSim>> pairs;
};

TEST_F(ExportsStartupTest, HandlesFollowCreationOrderRepeatIdsKeepTheirStateAndCloseForgetsThem) {
    plugHeadset(kVidB, kPidB);
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 1)), 0x0000);
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidB, kPidB, 1)), 0x0100);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), 0x0000);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidB, kPidB)), 0x0100);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, 0x0001)), -256);
    EXPECT_EQ(GetDeviceHandleEx(ids(0x0001, kPidA)), -256);

    // The same ids again: the same handle; target, callback and connection stay as they were.
    InitParams again = params(kVidA, kPidA, 7, &otherApiResult);
    again.connectedDeviceType = 1;
    EXPECT_EQ(InitializeDazaruSDKEx(again), 0x0000);
    EXPECT_EQ(GetTargetDeviceEx(0x0000), 1);
    EXPECT_EQ(device(0x0000)->mApiResultCallback.load(), &ctltest::onApiResult);
    EXPECT_EQ(device(0x0000)->mConnectedDeviceType, 0);
    EXPECT_EQ(devA->openCount(0), 1);

    CloseDazaruSDKEx();
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), -256);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidB, kPidB)), -256);
    EXPECT_EQ(GetTargetDeviceEx(0x0000), -1);
    EXPECT_EQ(devA->openHandles(0), 0);
    // Numbering starts again at 0.
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidB, kPidB, 12)), 0x0000);
    closeDazaruSDK();  // the older name closes as well
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidB, kPidB)), -256);
}

TEST_F(ExportsStartupTest, ParametersAreCheckedInOrderAndRefusedOnesCreateNothing) {
    struct Case {
        const char* what;
        uint16_t vid, pid;
        uint32_t type, target;
        int32_t expected;
    };
    const Case cases[] = {
        {"vid 0xFFFF before everything", 0xFFFF, kPidA, 0xFFFFFFFF, 0xFFFFFFFF, -3},
        {"pid 0xFFFF", kVidA, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, -3},
        {"type before target", kVidA, kPidA, 0xFFFFFFFF, 0xFFFFFFFF, -4},
        {"target", kVidA, kPidA, 0, 0xFFFFFFFF, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitParams p = params(c.vid, c.pid);
        p.connectedDeviceType = c.type;
        p.targetDevice = c.target;
        EXPECT_EQ(InitializeDazaruSDKEx(p), c.expected);
        EXPECT_EQ(GetDeviceHandleEx(ids(c.vid, c.pid)), -256);
    }
    EXPECT_EQ(devA->openCount(0), 0);
}

TEST_F(ExportsStartupTest, AFailedOpenKeepsTheEntryAndTheNextStartUpOpensItAgain) {
    const uint16_t pid = 0x4444;  // nothing with these ids is plugged in
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidA, pid)), -1);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, pid)), 0x0000);  // the unopened entry stays
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidA, pid)), -1);  // and is not handed out unopened

    auto dev = plugHeadset(kVidA, pid);
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidA, pid, 1)), 0x0000);
    EXPECT_EQ(GetTargetDeviceEx(0x0000), 1);
    waitForProductCategory(0x0000);
    EXPECT_EQ(Recorder::count(rec.events(), Event::Api, 9001), 1u);
    EXPECT_EQ(productCategoryReads(*dev), 1u);
}

TEST_F(ExportsStartupTest, RequestsOfADeviceWhoseStartUpFailedEndWithTheirFailureRecord) {
    // Nothing with these ids is plugged in: the entries stay, unopened.
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, 0x4444)), -1);
    const int32_t handle = GetDeviceHandleEx(ids(kVidA, 0x4444));
    ASSERT_EQ(handle, 0x0000);
    ASSERT_EQ(initializeDazaruSDK(kVidA, 0x4445), -1);
    registerUpdateApiResultCallback(&ctltest::onApiResult);
    struct Row {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Row rows[] = {
        {"Ex, with the start-up's callback", [&] { GetBatteryInfoEx(static_cast<uint16_t>(handle)); },
         "API (GET_BATTERY_INFO) : ret == false"},
        {"Ex, common control", [&] { GetDeviceTypeEx(static_cast<uint16_t>(handle)); },
         "API (GET_DEVICE_TYPE) : ret == false"},
        {"older", [] { GetBatteryInfo(); }, "API (GET_BATTERY_INFO) : ret == false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        rec.clear();
        row.call();  // nothing will run it: it ends before the export returns
        const std::vector<Event> ev = rec.events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].kind, Event::Api);
        EXPECT_EQ(ev[0].type, -1);
        EXPECT_EQ(ev[0].status, 4);
        EXPECT_EQ(ev[0].message, row.message);
    }

    // The stored results of such a device are those of no device.
    DzGestureSettings gestures;
    std::memset(&gestures, 0x5A, sizeof gestures);
    DzAncSettings anc;
    std::memset(&anc, 0x5A, sizeof anc);
    EXPECT_EQ(GetGestureStatusResult(&gestures), -1);
    GetAncSettingsResult(&anc);
    const auto* gestureBytes = reinterpret_cast<const unsigned char*>(&gestures);
    const auto* ancBytes = reinterpret_cast<const unsigned char*>(&anc);
    EXPECT_EQ(std::vector<unsigned char>(gestureBytes, gestureBytes + sizeof gestures),
              std::vector<unsigned char>(sizeof gestures, 0x5A));
    EXPECT_EQ(std::vector<unsigned char>(ancBytes, ancBytes + sizeof anc),
              std::vector<unsigned char>(sizeof anc, 0x5A));
    EXPECT_EQ(getProductCategory(), 26);
}

TEST_F(ExportsStartupTest, TheTargetDecidesBetweenTheKeyboardControlAndOneProductCategoryQuery) {
    for (uint32_t target : {0u, 1u, 5u, 7u, 9u, 11u, 12u}) {
        SCOPED_TRACE(target);
        CloseDazaruSDKEx();
        rec.clear();
        devA->clearRecords();
        ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, target)), 0x0000);
        EXPECT_EQ(GetTargetDeviceEx(0x0000), static_cast<int32_t>(target));
        if (target == 12) {
            // The record would have been run before the export returned, making the common control.
            EXPECT_TRUE(hasControl(0x0000, Kind::RU9275));
            EXPECT_FALSE(hasControl(0x0000, Kind::Common));
            EXPECT_FALSE(hasControl(0x0000, Kind::LEA));
            continue;
        }
        EXPECT_FALSE(hasControl(0x0000, Kind::RU9275));
        EXPECT_TRUE(hasControl(0x0000, Kind::LEA));
        waitForProductCategory(0x0000);
        const auto ev = rec.events();
        ASSERT_EQ(Recorder::count(ev, Event::Api, 9001), 1u);
        for (const auto& e : ev)
            if (e.kind == Event::Api && e.type == 9001) {
                EXPECT_EQ(e.value1, 6.0);
            }
        EXPECT_EQ(productCategoryReads(*devA), 1u);
    }
}

TEST_F(ExportsStartupTest, UpdateResultCallbackGoesToTheControlsOfTargetAndConnectionMode) {
    struct Case {
        uint8_t target;
        uint8_t mode;
        std::vector<Kind> chosen;
    };
    const std::vector<Kind> fotaKinds = {Kind::Fota,          Kind::LEAFota,  Kind::RelayFota, Kind::LEARelayFota,
                                         Kind::CustomProgram, Kind::BtHidFota};
    const Case cases[] = {
        {0, 0, {Kind::Fota}},
        {1, 2, {Kind::Fota}},
        {0, 1, {Kind::LEAFota}},
        {1, 4, {Kind::LEAFota}},
        {4, 0, {Kind::RelayFota, Kind::CustomProgram}},
        {5, 1, {Kind::LEARelayFota, Kind::CustomProgram}},
        {6, 4, {Kind::LEARelayFota, Kind::CustomProgram}},
        {7, 1, {Kind::BtHidFota}},
        {9, 0, {}},
        {12, 0, {}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << int(c.target) << " mode " << int(c.mode));
        CloseDazaruSDKEx();
        ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 12)), 0x0000);
        SetTargetDeviceEx(0x0000, c.target);
        SetConnectiontMode(0x0000, c.mode);
        EXPECT_EQ(GetConnectiontMode(0x0000), c.mode);
        RegisterUpdateResultCallbackEx(0x0000, &updateResult);
        auto d = device(0x0000);
        for (Kind kind : fotaKinds) {
            const bool chosen = std::find(c.chosen.begin(), c.chosen.end(), kind) != c.chosen.end();
            auto control = d->existingControl(kind);
            EXPECT_EQ(control != nullptr, chosen) << int(kind);
            if (chosen && control) EXPECT_EQ(control->mUpdateResultCallback.load(), &updateResult) << int(kind);
        }
    }

    // Registered under one target, the callback does not follow a later target.
    CloseDazaruSDKEx();
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 12)), 0x0000);
    SetTargetDeviceEx(0x0000, 0);
    RegisterUpdateResultCallbackEx(0x0000, &updateResult);
    SetTargetDeviceEx(0x0000, 7);
    EXPECT_FALSE(hasControl(0x0000, Kind::BtHidFota));  // setting the target creates no control
    ClearResourceEx(0x0000);
    ASSERT_TRUE(hasControl(0x0000, Kind::BtHidFota));
    EXPECT_EQ(device(0x0000)->existingControl(Kind::BtHidFota)->mUpdateResultCallback.load(), nullptr);

    // Handles without a device: nothing happens.
    RegisterUpdateResultCallbackEx(0x0100, &updateResult);
    RegisterUpdateResultCallbackEx(0x0005, &updateResult);
    ClearResourceEx(0x0100);
    SetTargetDeviceEx(0x0100, 1);
    SetConnectiontMode(0x0100, 1);
    SetConnectedDeviceTypeEx(0x0100, 1);
    EXPECT_EQ(GetTargetDeviceEx(0x0100), -1);
    EXPECT_EQ(GetConnectiontMode(0x0100), 0xFF);
    EXPECT_EQ(GetConnectiontMode(0x0005), 0xFF);
}

TEST_F(ExportsStartupTest, PerDeviceValuesKeepTheirLowByte) {
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 0x10C)), 0x0000);  // low byte 12
    EXPECT_EQ(GetTargetDeviceEx(0x0000), 12);
    const int wide = 0x1FF;
    SetConnectedDeviceTypeEx(0x0000, static_cast<uint8_t>(wide));
    EXPECT_EQ(device(0x0000)->mConnectedDeviceType, 0xFF);
    SetTargetDeviceEx(0x0000, 0xFE);
    EXPECT_EQ(GetTargetDeviceEx(0x0000), 0xFE);
    SetConnectiontMode(0x0000, 4);
    EXPECT_EQ(GetConnectiontMode(0x0000), 4);

    CloseDazaruSDKEx();
    InitParams p = params(kVidA, kPidA, 12);
    p.connectedDeviceType = 0x101;
    ASSERT_EQ(InitializeDazaruSDKEx(p), 0x0000);
    EXPECT_EQ(device(0x0000)->mConnectedDeviceType, 1);
}

TEST_F(ExportsStartupTest, LogCallbackGetsTheDeviceLinesFromTheFirstLineOfTheOpenOn) {
    ASSERT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 12, nullptr, &firstLog)), 0x0000);
    const auto lines = gFirstLog.copy();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::make_pair(1, std::string("tag = DazaruLocalDevice(0x0000), link_type = HID")));
    for (const auto& l : lines) {
        EXPECT_EQ(l.second.rfind("tag = ", 0), 0u) << l.second;
        EXPECT_NE(l.second.find("(0x0000)"), std::string::npos) << l.second;
        EXPECT_GE(l.first, 0);
        EXPECT_LE(l.first, 2);
    }
    EXPECT_TRUE(gFirstLog.contains("tag = DazaruLocalDevice(0x0000), step = create DazaruRU9275Control"));

    // A remote handle's registration reaches its local device's slot, at once.
    RegisterSetLogEnqueueCallbackEx(0x0005, &secondLog);
    gFirstLog.clear();
    SetTargetDeviceEx(0x0000, 0);
    ClearResourceEx(0x0000);
    EXPECT_TRUE(gSecondLog.contains("tag = DazaruLocalDevice(0x0000), step = create DazaruFotaControl"));
    EXPECT_TRUE(gFirstLog.copy().empty());
}

TEST_F(ExportsStartupTest, OlderFamilyActsOnTheDeviceOfTheLastIdsAndTakesItsSettingsAtStartUp) {
    // Without a device nothing is stored and the getters say so.
    setTargetDevice(1);
    registerUpdateApiResultCallback(&ctltest::onApiResult);
    registerUpdateResultCallback(&updateResult);
    clearResource();
    EXPECT_EQ(getConnectedDeviceType(), -1);
    EXPECT_EQ(initializeDazaruSDK(kVidA, 0x4444), -1);  // not plugged in
    EXPECT_EQ(getConnectedDeviceType(), -1);  // the entry exists, unopened, with no type yet

    setConnectedDeviceType(5);
    registerSetLogEnqueueCallback(&firstLog);
    EXPECT_EQ(initializeDazaruSDK(kVidA, kPidA), 1);
    const int32_t handle = GetDeviceHandleEx(ids(kVidA, kPidA));
    ASSERT_EQ(handle, 0x0100);
    EXPECT_EQ(getConnectedDeviceType(), 5);
    EXPECT_TRUE(gFirstLog.contains("tag = DazaruLocalDevice(0x0100), link_type = HID"));
    // It sets no target and queues no request.
    EXPECT_EQ(GetTargetDeviceEx(0x0100), 0);
    EXPECT_FALSE(hasControl(0x0100, Kind::Common));

    setTargetDevice(4);
    EXPECT_EQ(GetTargetDeviceEx(0x0100), 4);
    registerUpdateResultCallback(&updateResult);
    ASSERT_TRUE(hasControl(0x0100, Kind::RelayFota));
    EXPECT_EQ(device(0x0100)->existingControl(Kind::RelayFota)->mUpdateResultCallback.load(), &updateResult);
    registerUpdateApiResultCallback(&otherApiResult);
    EXPECT_EQ(device(0x0100)->mApiResultCallback.load(), &otherApiResult);

    // A new log callback and type wait for the next start-up, which opens the device again.
    registerSetLogEnqueueCallback(&secondLog);
    setConnectedDeviceType(3);
    gFirstLog.clear();
    setTargetDevice(0);
    clearResource();
    EXPECT_TRUE(gFirstLog.contains("tag = DazaruLocalDevice(0x0100), step = create DazaruFotaControl"));
    EXPECT_TRUE(gSecondLog.copy().empty());
    EXPECT_EQ(getConnectedDeviceType(), 5);
    EXPECT_EQ(initializeDazaruSDK(kVidA, kPidA), 1);
    EXPECT_EQ(getConnectedDeviceType(), 3);
    EXPECT_TRUE(gSecondLog.contains("tag = DazaruLocalDevice(0x0100), link_type = HID"));
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), 0x0100);

    // Close keeps the older family's ids: after a new start-up of them it acts again.
    CloseDazaruSDKEx();
    EXPECT_EQ(getConnectedDeviceType(), -1);
    EXPECT_EQ(initializeDazaruSDK(kVidA, kPidA), 1);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), 0x0000);
    EXPECT_EQ(getConnectedDeviceType(), 3);
}

TEST_F(ExportsStartupTest, OpeningAgainKeepsTheBtHidUpdateControlUsable) {
    // The BT-HID update control outlives the controls a re-open resets; it must still reach the
    // device's schedule listener afterwards (a disconnection clears the device's records).
    ASSERT_EQ(initializeDazaruSDK(kVidA, kPidA), 1);
    setTargetDevice(7);
    registerUpdateResultCallback(&updateResult);
    ASSERT_TRUE(hasControl(0x0000, Kind::BtHidFota));
    ASSERT_EQ(initializeDazaruSDK(kVidA, kPidA), 1);
    ASSERT_TRUE(hasControl(0x0000, Kind::BtHidFota));
    CloseDazaruSDKEx();  // reports the disconnection to every control left
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), -256);
}

TEST_F(ExportsStartupTest, NoEntryBeyondTheLastHandle) {
    // 256 entries whose opens fail (nothing plugged in with these ids) fill every handle.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(InitializeDazaruSDKEx(params(0x2000, static_cast<uint16_t>(i))), -1);
    EXPECT_EQ(GetDeviceHandleEx(ids(0x2000, 255)), 0xFF00);
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA)), -1);
    EXPECT_EQ(initializeDazaruSDK(kVidA, kPidA), -1);
    EXPECT_EQ(GetDeviceHandleEx(ids(kVidA, kPidA)), -256);
    EXPECT_EQ(devA->openCount(0), 0);
    EXPECT_EQ(GetTargetDeviceEx(0x0000), 0);  // device 0 untouched

    CloseDazaruSDKEx();
    EXPECT_EQ(InitializeDazaruSDKEx(params(kVidA, kPidA, 12)), 0x0000);
}

}  // namespace
