#pragma once
// Shared set-up of the query tests: a local device 0x0100 that may have remote devices behind
// it, answer frames built by hand, and a task driven through its packets without a control.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/base_task.h"
#include "engine/fota_data.h"
#include "tests/support/log_capture.h"

namespace qtest {

using Bytes = std::vector<uint8_t>;

class FakeRemoteDevice : public DazaruBaseDevice {
public:
    explicit FakeRemoteDevice(uint16_t handle) : DazaruBaseDevice(handle, nullptr) {}
    void setStoredChannel(uint8_t channel) override { storedChannel = channel; }
    uint8_t storedChannel = 0xFF;
    Bytes address;
};

// A local device with a plain map for its remote-device list.
class FakeLocalDevice : public DazaruBaseDevice {
public:
    explicit FakeLocalDevice(uint16_t handle) : DazaruBaseDevice(handle, nullptr) {}

    std::shared_ptr<DazaruBaseDevice> findRemoteDevice(uint16_t handle) const override {
        auto it = remotes.find(handle);
        return it == remotes.end() ? nullptr : it->second;
    }
    bool hasRemoteDevices() const override { return !remotes.empty(); }
    Bytes remoteDeviceAddress(uint16_t handle) const override {
        auto it = remotes.find(handle);
        return it == remotes.end() ? Bytes() : it->second->address;
    }
    void reportConnectedRemoteDevice(uint8_t remoteId) override {
        ++reports;
        addRemote(static_cast<uint16_t>((mHandle & 0xFF00) | remoteId));
    }

    std::shared_ptr<FakeRemoteDevice> addRemote(uint16_t handle) {
        auto& slot = remotes[handle];
        if (!slot) slot = std::make_shared<FakeRemoteDevice>(handle);
        return slot;
    }

    std::map<uint16_t, std::shared_ptr<FakeRemoteDevice>> remotes;
    int reports = 0;
};

constexpr uint16_t kHandle = 0x0100;

// Entry 0 is a bystander so that the device under test has the handle 0x0100 of the examples.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& manager = DazaruSdkManager::getInstance();
        manager.removeAll();
        manager.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<FakeLocalDevice>(kHandle);
        ASSERT_EQ(manager.addEntry(nullptr, device), kHandle);
        device->mConnectedDeviceType = 0;
        manager.setRelayDestination(0, 0);
        resetFota();
    }
    void TearDown() override {
        DazaruSdkManager::getInstance().removeAll();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        resetFota();
    }
    static void resetFota() {
        auto fota = FotaDataMap::getInstance().getFotaData(kHandle);
        fota->mFotaMode = 1;
        fota->mCmdRecipient = 0;
        fota->mIsActiveMode = 1;
    }
    static std::shared_ptr<FotaData> fota() { return FotaDataMap::getInstance().getFotaData(kHandle); }

    std::shared_ptr<FakeLocalDevice> device;
    LogCapture log{1};
};

// An answer frame: routing byte, then 05, type, length, id and payload.
inline Bytes answer(uint8_t prefix, uint8_t type, uint16_t id, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    Bytes f{prefix, 0x05, type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    // Room first: GCC 12 otherwise warns about the insert into the seven-byte start.
    f.reserve(f.size() + payload.size());
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// An NV answer: status, key echoed, n, then the value (n taken from the value unless given).
inline Bytes nvAnswer(uint16_t key, const Bytes& value, uint8_t prefix = 0x00, int n = -1, uint8_t status = 0) {
    const size_t length = n < 0 ? value.size() : static_cast<size_t>(n);
    Bytes payload{status, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(length),
                  static_cast<uint8_t>(length >> 8)};
    payload.insert(payload.end(), value.begin(), value.end());
    return answer(prefix, 0x5B, 0x0A0C, payload);
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Offers each answer to the task's packets in order, as the listener action does, and files
// what an accepting packet parsed. Returns the number of answers taken.
inline size_t feed(DazaruBaseTask& task, const std::vector<Bytes>& answers) {
    size_t taken = 0;
    for (const Bytes& a : answers) {
        for (const auto& packet : task.mTaskCmdList) {
            if (!packet->respParser(a)) continue;
            task.setResults(packet->mName, packet->mResults);
            ++taken;
            break;
        }
    }
    return taken;
}

}  // namespace qtest
