// The base device against the simulated HID device: open and close, the control getters, API
// records that reach no control, and the scheduling paths of its records.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "audio/dsp_control.h"
#include "audio/peq_control.h"
#include "custom/custom_program_control.h"
#include "custom/log_dump_control.h"
#include "engine/fota_data.h"
#include "fota/bt_hid_fota_control.h"
#include "fota/fota_control.h"
#include "fota/lea_fota_control.h"
#include "keyboard_mouse/ru9275_control.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "lea/lea_control.h"
#include "mmi/mmi_control.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "relay_fota/relay_fota_control.h"
#include "tests/api/device_test_support.h"

namespace devtest {
namespace {

using Kind = DazaruBaseDevice::ControlKind;
using Getter = std::function<std::shared_ptr<DazaruCommonControl>(DazaruBaseDevice&)>;

struct GetterCase {
    const char* className;
    Getter get;
    Kind kind;
    const char* createStep;
    const char* key;
    bool takesTarget;
    uint32_t timerMs;
};

const std::vector<GetterCase>& getterCases() {
    static const std::vector<GetterCase> cases = {
        {"DazaruFotaControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getFotaControl()); },
         Kind::Fota, "create DazaruFotaControl", "FotaControlKey", true, 4000},
        {"DazaruLEAFotaControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getLEAFotaControl()); },
         Kind::LEAFota, "create DazaruLEAFotaControl", "LEAFotaControl", true, 4000},
        {"DazaruRelayFotaControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getRelayFotaControl()); },
         Kind::RelayFota, "create DazaruRelayFotaControl", "RelayFotaControlKey", true, 4000},
        {"DazaruLEARelayFotaControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getLEARelayFotaControl()); },
         Kind::LEARelayFota, "create mDazaruLEARelayFotaControl", "LEARelayFotaControlKey", true, 4000},
        {"DazaruCustomProgramControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getCustomProgramControl()); },
         Kind::CustomProgram, "create DazaruCustomProgramControl", "CustomProgramControlKey", true, 2000},
        {"DazaruBtHidFotaControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getBtHidFotaControl()); },
         Kind::BtHidFota, "create DazaruBtHidFotaControl", "FotaBtHidControlKey", true, 4000},
        {"DazaruCommonControl", [](DazaruBaseDevice& d) { return d.getCommonControl(); }, Kind::Common,
         "create DazaruCommonControl", "CommonControlKey", false, 2000},
        {"DazaruMmiControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getMmiControl()); },
         Kind::Mmi, "create DazaruMmiControl", "MmiControlKey", false, 2000},
        {"DazaruPeqControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getPeqControl()); },
         Kind::Peq, "create DazaruPeqControl", "PeqControlKey", false, 2000},
        {"DazaruDspControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getDspControl()); },
         Kind::Dsp, "create DazaruDspControl", "DspControlKey", false, 2000},
        {"DazaruLEAControl", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getLEAControl()); },
         Kind::LEA, "create DazaruLEAControl", "LEAControlKey", false, 2000},
        {"DazaruLogDumpControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getLogDumpControl()); },
         Kind::LogDump, "create DazaruLogDumpControl", "LogDumpControlKey", false, 2000},
        {"DazaruRU9275Control", [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getRU9275Control()); },
         Kind::RU9275, "create DazaruRU9275Control", "YO8922UepqmekIkj", true, 2000},
        {"DazaruRU9275FotaControl",
         [](DazaruBaseDevice& d) { return std::shared_ptr<DazaruCommonControl>(d.getRU9275FotaControl()); },
         Kind::RU9275Fota, "create DazaruRU9275FotaControl", "NF4036DpdgWpmsytnTgf", true, 2000},
    };
    return cases;
}

void otherApiResult(Result) {}

class DeviceTest : public DeviceSimFixture {};

// ---- open and close ----

TEST(BaseDeviceOpen, FailsWithoutHostOrBusAndMakesNoScheduler) {
    sim::unplugAll();
    LogCapture log(0);
    auto noHost = std::make_shared<DazaruLocalDevice>(0x0000, nullptr);
    EXPECT_EQ(noHost->open(), -1);
    EXPECT_EQ(noHost->apiScheduler(), nullptr);

    // Nothing is plugged in: the bus does not open.
    auto host = std::make_shared<sim::SimHidHost>(0x0000, 0x1234, 0x5678);
    auto device = std::make_shared<DazaruLocalDevice>(0x0000, host);
    device->mApiResultCallback = &ctltest::onApiResult;
    EXPECT_EQ(device->open(), -1);
    EXPECT_EQ(device->apiScheduler(), nullptr);
    EXPECT_EQ(device->apiScheduleListener(), nullptr);
    EXPECT_TRUE(log.contains("tag = DazaruLocalDevice(0x0000), link_type = HID"));
    EXPECT_FALSE(log.contains("initControl-begin"));

    // Records are dropped with their lines, getters still make controls.
    log.clear();
    device->getBatteryInfo();
    EXPECT_TRUE(log.contains(", step = addApi-begin"));
    EXPECT_TRUE(log.contains(", step = addApi: GET_BATTERY_INFO"));
    EXPECT_TRUE(log.contains(", step = addApi-end"));
    auto mmi = device->getMmiControl();
    ASSERT_NE(mmi, nullptr);

    device->close();
    EXPECT_EQ(device->existingControl(Kind::Mmi), nullptr);
    EXPECT_EQ(device->host(), nullptr);
    // The log slot of the device is cleared by close.
    log.clear();
    device->getBatteryInfo();
    EXPECT_FALSE(log.contains("addApi"));
}

TEST(BaseDeviceOpen, LogsLinkTypeAndVersionAndOpensTheBus) {
    sim::unplugAll();
    auto dev = sim::SimDevice::create(0x1234, 0x5678);
    sim::plug(dev);
    LogCapture log(0);
    auto host = std::make_shared<sim::SimHidHost>(0x0000, 0x1234, 0x5678);
    auto device = std::make_shared<DazaruLocalDevice>(0x0000, host);
    ASSERT_EQ(device->open(), 1);
    EXPECT_NE(device->apiScheduler(), nullptr);
    EXPECT_NE(device->apiScheduleListener(), nullptr);
    EXPECT_EQ(device->apiScheduleListener()->mName, "ApiScheduleListener");
    EXPECT_TRUE(host->isOpened());
    bool version = false, linkType = false;
    for (const auto& line : log.lines()) {
        if (line.second == "tag = DazaruLocalDevice(0x0000), sdk_version = 3.10.1.5") version = line.first == 1;
        if (line.second == "tag = DazaruLocalDevice(0x0000), link_type = HID") linkType = line.first == 1;
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(linkType);
    device->close();
    EXPECT_FALSE(host->isOpened());
    sim::unplugAll();
}

TEST(BaseDeviceNames, LinkAndDeviceTypes) {
    const std::vector<std::pair<int, std::string>> links = {{0, "SPP"},     {1, "GATT"},           {2, "UART"},
                                                            {3, "HID"},     {4, "UNKNOWN"},        {5, "UNKNOWN-default"},
                                                            {-1, "UNKNOWN-default"}};
    for (const auto& l : links) EXPECT_EQ(DazaruBaseDevice::linkTypeName(l.first), l.second) << l.first;
    const std::vector<std::pair<int, std::string>> types = {
        {0, "HEADSET"}, {1, "EARBUDS"}, {2, "DONGLE"}, {3, "UNKNOWN"}, {4, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& t : types) EXPECT_EQ(DazaruBaseDevice::deviceTypeName(t.first), t.second) << t.first;
}

TEST_F(DeviceTest, CloseKeepsTheBtHidUpdateControlOnly) {
    for (const auto& c : getterCases()) ASSERT_NE(c.get(*device), nullptr) << c.className;
    device->close();
    for (const auto& c : getterCases()) {
        if (c.kind == Kind::BtHidFota)
            EXPECT_NE(device->existingControl(c.kind), nullptr);
        else
            EXPECT_EQ(device->existingControl(c.kind), nullptr) << c.className;
    }
    EXPECT_EQ(device->apiScheduler(), nullptr);
    // Records are dropped from now on; a getter still makes a control, without host.
    device->getDeviceType();
    auto common = device->getCommonControl();
    EXPECT_EQ(common->mHost, nullptr);
    for (const auto& e : apiEvents(rec)) EXPECT_NE(e.message, refusal("GET_DEVICE_TYPE"));
}

// ---- records ----

TEST_F(DeviceTest, AddApiRefusesAnEmptyRecordAndTheNoneId) {
    LogCapture log(0);
    device->addApi(nullptr);
    device->addApi(makeRecord(kApiIdNone, 0x0000, "CommonControlKey"));
    size_t warnings = 0;
    for (const auto& line : log.lines())
        if (line.second == "tag = DazaruLocalDevice(0x0000), step = addApi, warning = apiObj is null" && line.first == 0)
            ++warnings;
    EXPECT_EQ(warnings, 2u);
    EXPECT_FALSE(log.contains("addApi-end"));
    EXPECT_FALSE(log.contains("scheduleApi"));
    EXPECT_TRUE(apiEvents(rec).empty());
}

// Every record that no control serves ends with the failure record and lets the next one run.
TEST_F(DeviceTest, UnservedRecordsEndWithAFailureAndTheNextRecordRuns) {
    const std::vector<std::pair<int, const char*>> cases = {
        {18, "MmiControlKey"},    {34, "MmiControlKey"},    {35, "MmiControlKey"},       {41, "MmiControlKey"},
        {47, "CommonControlKey"}, {136, "YO8922UepqmekIkj"}, {139, "YO8922UepqmekIkj"}, {151, "YO8922UepqmekIkj"},
        {1000, ""},               {-1, "CommonControlKey"},
    };
    LogCapture log(0);
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        log.clear();
        device->addApi(makeRecord(c.first, 0x0000, c.second, {1, 2, 3}));
        ++expected;
        const std::vector<Event> ev = apiEvents(rec);
        ASSERT_EQ(ev.size(), expected);
        EXPECT_EQ(ev.back().type, -1);
        EXPECT_EQ(ev.back().status, 4);
        EXPECT_EQ(ev.back().message, refusal(apiName(c.first)));
        bool warned = false;
        for (const auto& line : log.lines())
            if (line.second == "tag = DazaruLocalDevice(0x0000), warning = API (" + apiName(c.first) + ") : ret == false")
                warned = line.first == 0;
        EXPECT_TRUE(warned);
        EXPECT_TRUE(log.contains(", step = execApi-end"));
        for (const auto& g : getterCases()) EXPECT_EQ(device->existingControl(g.kind), nullptr) << g.className;
    }
}

// A record goes to the control of its id's range, made on first use.
TEST_F(DeviceTest, RecordsReachTheControlOfTheirIdRange) {
    const std::vector<std::pair<int, Kind>> routes = {
        {0, Kind::Common},    {3, Kind::Common},   {49, Kind::Common},   {79, Kind::Common},  {98, Kind::Common},
        {4, Kind::Peq},       {6, Kind::Peq},      {7, Kind::Mmi},       {17, Kind::Mmi},     {19, Kind::Mmi},
        {33, Kind::Mmi},      {36, Kind::Mmi},     {40, Kind::Mmi},      {48, Kind::Mmi},     {50, Kind::Mmi},
        {52, Kind::Mmi},      {53, Kind::Dsp},     {58, Kind::Dsp},      {59, Kind::LEA},     {78, Kind::LEA},
        {99, Kind::LEA},      {104, Kind::LEA},    {105, Kind::LogDump}, {106, Kind::LogDump}, {108, Kind::RU9275},
        {135, Kind::RU9275}, {140, Kind::RU9275}, {150, Kind::RU9275},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.first);
        device->addApi(makeRecord(r.first, 0x0000, "any"));
        for (const auto& g : getterCases())
            EXPECT_EQ(device->existingControl(g.kind) != nullptr, g.kind == r.second) << g.className;
        // A record that its handler took stays current: drop it before the next case.
        device->clearApi("any");
        device->destroyControl();
    }
}

TEST_F(DeviceTest, RecordsQueuedWhileOneRunsFollowItInOrder) {
    std::atomic<int> seen{0};
    std::vector<std::thread::id> threads;
    rec.hook_ = [&](const Event& e) {
        if (e.kind != Event::Api) return;
        threads.push_back(std::this_thread::get_id());
        if (seen++ == 0) {
            // The first record is still current: these wait behind it.
            device->addApi(makeRecord(34, 0x0000, "MmiControlKey"));
            device->addApi(makeRecord(41, 0x0000, "MmiControlKey"));
            device->addApi(makeRecord(151, 0x0000, "CommonControlKey"));
        }
    };
    device->addApi(makeRecord(18, 0x0000, "MmiControlKey"));
    rec.hook_ = nullptr;
    const std::vector<Event> ev = apiEvents(rec);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].message, refusal("GET_FIND_MY_BUDS"));
    EXPECT_EQ(ev[1].message, refusal("GET_SOUND_MAX_VOLUME"));
    EXPECT_EQ(ev[2].message, refusal("GET_ADAPTIVE_ANC_STATUS"));
    EXPECT_EQ(ev[3].message, refusal("NONE"));
    for (const auto& t : threads) EXPECT_EQ(t, std::this_thread::get_id());
    // Nothing is left current.
    device->addApi(makeRecord(42, 0x0000, "MmiControlKey"));
    EXPECT_EQ(apiEvents(rec).size(), 5u);
}

TEST_F(DeviceTest, BlocksOfDroppedClearedAndStoppedRecordsAreFreed) {
    // Cleared: queued behind the current record, then the queue is dropped.
    bool first = true;
    rec.hook_ = [&](const Event& e) {
        if (e.kind != Event::Api || !first) return;
        first = false;
        device->setDeviceName(std::string(600, 'n'));
        device->setEQSetting(1, 1, EqPayload{});
        device->setPowerSaving(1, 2, 3);
        device->clearApi("MmiControlKey");
    };
    device->addApi(makeRecord(18, 0x0000, "MmiControlKey", std::vector<uint8_t>(1024, 1)));
    rec.hook_ = nullptr;
    EXPECT_EQ(apiEvents(rec).size(), 1u);

    // Stopped: the scheduler takes nothing more.
    device->stop();
    device->setDeviceName("stopped");
    device->setKeyReMap(MouseKeyReMapInfo{});
    EXPECT_EQ(apiEvents(rec).size(), 1u);

    // Dropped: a device without scheduler.
    auto unopened = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
    unopened->setGestureStatus(GestureSettingsRecord{});
    unopened->setAncSettings(1, AncSettingsRecord{});
    EXPECT_EQ(apiEvents(rec).size(), 1u);
}

// ---- getters ----

TEST_F(DeviceTest, GettersMakeEachControlOnceWithItsTagKeyAndCallback) {
    LogCapture log(0);
    for (const auto& c : getterCases()) {
        SCOPED_TRACE(c.className);
        log.clear();
        std::shared_ptr<DazaruCommonControl> control = c.get(*device);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(log.count(std::string(", step = ") + c.createStep), 1u);
        EXPECT_EQ(c.get(*device), control);
        EXPECT_EQ(log.count(std::string(", step = ") + c.createStep), 1u);
        EXPECT_EQ(device->existingControl(c.kind), control);
        EXPECT_EQ(control->mTag, std::string(c.className) + "(0x0000)");
        EXPECT_EQ(control->mControlKey, c.key);
        EXPECT_EQ(control->getLockerKey(), c.key);
        EXPECT_EQ(control->mRspTimerInterval.load(), c.timerMs);
        EXPECT_EQ(control->mHost, host);
        EXPECT_EQ(control->mApiScheduleListener, device->apiScheduleListener().get());
        EXPECT_EQ(control->mApiResultCallback.load(), &ctltest::onApiResult);
    }
}

TEST_F(DeviceTest, GettersMarkedWithTargetHandTheCurrentTargetOnEveryCall) {
    std::shared_ptr<FotaData> data = FotaDataMap::getInstance().getFotaData(0x0000);
    ASSERT_NE(data, nullptr);
    for (const auto& c : getterCases()) {
        SCOPED_TRACE(c.className);
        for (uint8_t target : {uint8_t{5}, uint8_t{9}, uint8_t{12}}) {
            device->mTarget = target;
            data->mTargetDevice = 77;
            c.get(*device);
            EXPECT_EQ(data->mTargetDevice.load(), c.takesTarget ? target : 77u);
        }
    }
    data->mTargetDevice = 0;
    data->mCmdRecipient = 0;
}

TEST_F(DeviceTest, ACallbackRegisteredLaterReachesOnlyControlsMadeLater) {
    auto mmi = device->getMmiControl();
    device->mApiResultCallback = &otherApiResult;
    auto peq = device->getPeqControl();
    EXPECT_EQ(mmi->mApiResultCallback.load(), &ctltest::onApiResult);
    EXPECT_EQ(peq->mApiResultCallback.load(), &otherApiResult);
    EXPECT_EQ(device->getMmiControl()->mApiResultCallback.load(), &ctltest::onApiResult);
}

TEST_F(DeviceTest, ControlsThatTakeNoIndication) {
    // As the host hands frames over: channel byte first.
    sim::Bytes indication = sim::frame::indication(0x1234, {1, 2, 3});
    indication.insert(indication.begin(), 0x00);
    const std::vector<std::shared_ptr<DazaruCommonControl>> silent = {
        device->getMmiControl(), device->getPeqControl(), device->getDspControl(),
        device->getLogDumpControl(), device->getCustomProgramControl(), device->getBtHidFotaControl()};
    for (const auto& c : silent) EXPECT_FALSE(c->isNotifyFromDevice(indication)) << c->mTag;
    EXPECT_TRUE(apiEvents(rec).empty());
    // The common control reports the same frame.
    EXPECT_TRUE(device->getCommonControl()->isNotifyFromDevice(indication));
}

TEST_F(DeviceTest, ThreadsAskingAtOnceGetOneControl) {
    LogCapture log(0);
    for (int round = 0; round < 5; ++round) {
        device->destroyControl();
        log.clear();
        std::atomic<bool> go{false};
        std::vector<std::shared_ptr<DazaruCommonControl>> got(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < got.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                got[i] = device->getMmiControl();
            });
        go = true;
        for (auto& t : threads) t.join();
        for (const auto& g : got) EXPECT_EQ(g, got[0]);
        EXPECT_EQ(log.count("create DazaruMmiControl"), 1u);
        // Only the one made registered its listener actions.
        EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 1u);
    }
}

// A result delivered on one thread, holding its control's mutex, while another thread
// queues records on the idle scheduler whose run takes that mutex.
TEST_F(DeviceTest, ResultsAgainstQueuingOnAnIdleSchedulerDoNotDeadlock) {
    std::shared_ptr<DazaruCommonControl> control = device->getCommonControl();
    rec.hook_ = [&](const Event& e) {
        if (e.kind == Event::Api && e.type == -1) std::lock_guard<std::recursive_mutex> lock(control->taskMutex());
    };
    constexpr int kRounds = 300;
    std::thread results([&] {
        for (int i = 0; i < kRounds; ++i) {
            BaseMessage m;
            m.type = 4242;
            m.status = 0;
            control->updateResult(m, static_cast<ApiRecordId>(1000000 + i));
        }
    });
    std::thread requests([&] {
        for (int i = 0; i < kRounds; ++i) device->addApi(makeRecord(18, 0x0000, "MmiControlKey"));
    });
    results.join();
    requests.join();
    rec.hook_ = nullptr;
    const std::vector<Event> ev = apiEvents(rec);
    EXPECT_EQ(Recorder::count(ev, Event::Api, -1, 4), static_cast<size_t>(kRounds));
    EXPECT_EQ(Recorder::count(ev, Event::Api, 4242, 0), static_cast<size_t>(kRounds));
    // The scheduler is idle again.
    device->addApi(makeRecord(18, 0x0000, "MmiControlKey"));
    EXPECT_EQ(Recorder::count(apiEvents(rec), Event::Api, -1, 4), static_cast<size_t>(kRounds) + 1);
}

}  // namespace
}  // namespace devtest
