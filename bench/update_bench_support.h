// What the two update benchmarks share: the watch on the update's reports that times the program
// phase, the image bytes they write, and the simulated device with the library's device on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/fota_data.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/engine_test_handlers.h"

namespace updatebench {

struct Watch {
    std::mutex mutex;
    std::condition_variable cv;
    bool verified = false;
    bool failed = false;
    std::chrono::steady_clock::time_point programStart, programEnd;
    std::string programStartLine;  // the report that starts the program phase
};
inline Watch gWatch;

// The program phase ends at the first integrity check after it started (for a pair, the one
// after the partner's program step).
inline void onUpdate(int status, int type, const char* message) {
    const std::string text = message ? message : "";
    std::lock_guard<std::mutex> lock(gWatch.mutex);
    if (type == 0x2711 && text == gWatch.programStartLine) gWatch.programStart = std::chrono::steady_clock::now();
    if (type == 0x2711 && text == "start task CheckIntegrityTask(0x0000)" && gWatch.programEnd < gWatch.programStart)
        gWatch.programEnd = std::chrono::steady_clock::now();
    if (type == 0x271B) gWatch.verified = true;
    if (status == 2 || status == 4) gWatch.failed = true;
    gWatch.cv.notify_all();
}

inline std::vector<uint8_t> imageBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x2468ACE1u ^ seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>((x >> 24) & 0x7F);
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The simulated device and its pair model, quiet; the caller adds its services, then connects.
struct RigBase {
    static constexpr uint16_t kHandle = 0x0000;
    static constexpr uint16_t kVid = 0x1234;
    static constexpr uint16_t kPid = 0x5678;

    RigBase() {
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        dev = sim::SimDevice::create(kVid, kPid);
        dev->setRecording(false);
        pair = std::make_unique<sim::EarbudPairSim>(dev);
    }
    ~RigBase() {
        device->close();
        device.reset();
        host.reset();
        DazaruSdkManager::getInstance().removeAll();
        sim::unplugAll();
        pair.reset();
    }
    // Plugs the device in and opens it for an update in mode 1; gives the handle's update record.
    std::shared_ptr<FotaData> connect() {
        sim::plug(dev);
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        device = std::make_shared<DazaruLocalDevice>(kHandle, host);
        DazaruSdkManager::getInstance().addEntry(host, device);
        ok = device->open() == 1;
        auto fota = FotaDataMap::getInstance().getFotaData(kHandle);
        FotaDataMap::getInstance().clearDataLists(kHandle);
        fota->mFotaMode = 1;
        return fota;
    }
    // The update's reports go to the watch; its program phase starts with `programStartLine`.
    void watch(const char* programStartLine) {
        RegisterUpdateResultCallbackEx(kHandle, &onUpdate);
        SetPingTimerFlagEx(kHandle, 0);
        std::lock_guard<std::mutex> lock(gWatch.mutex);
        gWatch.verified = false;
        gWatch.failed = false;
        gWatch.programStartLine = programStartLine;
        gWatch.programStart = gWatch.programEnd = {};
    }
    bool runToVerified(int seconds) {
        StartDataTransferEx(kHandle);
        std::unique_lock<std::mutex> lock(gWatch.mutex);
        return gWatch.cv.wait_for(lock, std::chrono::seconds(seconds), [] { return gWatch.verified || gWatch.failed; }) &&
               gWatch.verified;
    }

    std::shared_ptr<sim::SimDevice> dev;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> service;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruLocalDevice> device;
    bool ok = false;
};

}  // namespace updatebench
