#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "engine/base_task.h"

namespace mmitest {

using Bytes = std::vector<uint8_t>;

// Two local devices, so the one under test has handle 0x0100 as in the device's own texts.
struct TwoDevices {
    TwoDevices() {
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.setRelayDestination(0x05, 0x01);
        sdk.addEntry(nullptr, std::make_shared<DazaruBaseDevice>(0x0000, nullptr));
        device = std::make_shared<DazaruBaseDevice>(0x0100, nullptr);
        sdk.addEntry(nullptr, device);
    }
    ~TwoDevices() {
        DazaruSdkManager::getInstance().removeAll();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
    }
    std::shared_ptr<DazaruBaseDevice> device;
};

constexpr uint16_t kHandle = 0x0100;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A Vove frame: start 0x05, type, length, id, body.
inline Bytes vove(uint8_t type, uint16_t id, const Bytes& body) {
    const size_t length = body.size() + 2;
    return concat({0x05, type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)},
                  body);
}

// An answer as the device sends it back on a direct route.
inline Bytes direct(uint8_t prefix, const Bytes& inner) { return concat({prefix}, inner); }

// A partner's answer relayed back by the agent (wrapper 0x5D, relay id 0x0D01).
inline Bytes relayed(uint8_t prefix, const Bytes& inner) {
    return concat({prefix}, vove(0x5D, 0x0D01, concat({0x05, 0x01}, inner)));
}

// Hands each packet its answer as the engine would and files accepted records.
inline bool answerAll(DazaruBaseTask& task, const std::vector<Bytes>& answers) {
    if (answers.size() != task.mTaskCmdList.size()) return false;
    for (size_t i = 0; i < answers.size(); ++i) {
        auto& packet = task.mTaskCmdList[i];
        if (!packet->respParser(answers[i])) return false;
        task.setResults(packet->mName, packet->mResults);
    }
    return true;
}

}  // namespace mmitest
