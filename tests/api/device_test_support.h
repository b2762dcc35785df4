// Devices driven end to end against the simulated HID device: a local device opened on a
// GeneralHost with the real USB HID link, registered with the SDK manager, whose API-result
// callback feeds a recorder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/local_device.h"
#include "api/remote_device.h"
#include "api/sdk_manager.h"
#include "engine/api_scheduler.h"
#include "engine/common_control.h"
#include "tests/engine/control_test_support.h"

namespace devtest {

using ctltest::Event;
using ctltest::Recorder;
using ctltest::eventually;

// The API-result records (failures and results) in the order they arrived.
inline std::vector<Event> apiEvents(const Recorder& rec) {
    std::vector<Event> out;
    for (const auto& e : rec.events())
        if (e.kind == Event::Api) out.push_back(e);
    return out;
}

inline std::string refusal(const std::string& name) { return "API (" + name + ") : ret == false"; }

inline std::shared_ptr<BaseApiScheduleData> makeRecord(int apiId, uint16_t handle, const std::string& key,
                                                       std::vector<uint8_t> data = {}) {
    auto record = std::make_shared<BaseApiScheduleData>();
    record->lockerKey = key;
    record->apiInfo.apiId = apiId;
    record->apiInfo.handle = handle;
    record->apiInfo.data = std::move(data);
    return record;
}

// A report of the dongle about one remote device.
inline LEAStatusResult report(std::vector<uint8_t> address, uint16_t id, uint8_t state = 1, uint8_t linkType = 4,
                              uint8_t listed = 1, uint8_t groupId = 0) {
    LEAStatusResult r;
    r.address = std::move(address);
    r.remote_handle_id = id;
    r.state = state;
    r.link_type = linkType;
    r.listed = listed;
    r.group_id = groupId;
    return r;
}

// Runs no control: records every record whose turn comes and ends it by key and identity.
class RecordingListener : public IApiScheduleListener {
public:
    DazaruApiScheduler* scheduler = nullptr;
    std::vector<ApiInfo> runs;
    void onScheduleUpdated(ApiInfo info) override {
        runs.push_back(info);
        scheduler->unlockScheduler(info.lockerKey, info.recordId);
    }
    void onScheduleTimeout(ApiInfo) override {}
    void onScheduleComplete(const std::string&, ApiRecordId) override {}
    void onScheduleClear(const std::string&) override {}
};

// A device without a connection whose records go to the recording listener.
class RecordingDevice : public DazaruLocalDevice {
public:
    explicit RecordingDevice(uint16_t handle) : DazaruLocalDevice(handle, nullptr) {
        scheduler_ = std::make_shared<DazaruApiScheduler>(handle, &listener);
        listener.scheduler = scheduler_.get();
        adoptScheduler(nullptr, scheduler_);
    }
    ~RecordingDevice() override { adoptScheduler(nullptr, nullptr); }
    RecordingListener listener;

private:
    std::shared_ptr<DazaruApiScheduler> scheduler_;
};

class DeviceSimFixture : public ::testing::Test {
protected:
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;

    void SetUp() override {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        sim::plug(dev);
        platform::setClock(&clock_);
        ctltest::gRecorder = &rec;
        host = std::make_shared<sim::SimHidHost>(0x0000, kVid, kPid);
        device = std::make_shared<DazaruLocalDevice>(0x0000, host);
        ASSERT_EQ(DazaruSdkManager::getInstance().addEntry(host, device), 0);
        device->mApiResultCallback = &ctltest::onApiResult;
        ASSERT_EQ(device->open(), 1);
    }

    void TearDown() override {
        if (device) device->close();
        device.reset();
        host.reset();
        DazaruSdkManager::getInstance().removeAll();
        ctltest::gRecorder = nullptr;
        platform::setClock(nullptr);
        sim::unplugAll();
    }

    platform::ScaledClock clock_{1.0};
    Recorder rec;
    std::shared_ptr<sim::SimDevice> dev;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruLocalDevice> device;
};

}  // namespace devtest
