// The device-information query of an earbud pair from start to result: a control, the real
// host, HID transport and link, and the simulated agent and partner behind the hidapi stand-in.
// Ten commands (five per earbud, the partner's NV reads relayed through the agent), one in
// flight at a time, each answered at once by the device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "bench/bench_support.h"
#include "engine/common_control.h"
#include "mmi/device_info.h"
#include "mmi/device_info_task.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/sim_device.h"
#include "tests/support/engine_test_handlers.h"

namespace {

constexpr uint16_t kHandle = 0x0000;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;

using benchsupport::gWaiter;
using benchsupport::NoRecords;
using benchsupport::onApiResult;
using benchsupport::waitResults;

struct Rig {
    Rig() {
        sim::unplugAll();
        auto& sdk = DazaruSdkManager::getInstance();
        sdk.removeAll();
        sdk.setRelayDestination(0x05, 0x01);
        fields = std::make_shared<DazaruBaseDevice>(kHandle, nullptr);
        sdk.addEntry(nullptr, fields);
        fields->mConnectedDeviceType = 0;
        fields->mDeviceType = 1;
        fields->gIsPartnerExisting = 1;
        device = sim::SimDevice::create(kVid, kPid);
        earbuds = std::make_unique<sim::EarbudPairSim>(device);
        earbuds->update([](sim::EarbudPairSim& s) {
            s.agent = sim::earbudNode("Vove Buds", "Studio", "KR7731-HW2", "BUILD-0420",
                                      {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "2.1.0", 80);
            s.partner = sim::earbudNode("Vove Buds", "", "KR7731-HW2", "BUILD-0419",
                                        {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, "2.0.9", 75);
        });
        sim::addDeviceInformation(*earbuds);
        earbuds->mapChannel(0x80, &earbuds->agent);  // relays go out on the role channel
        sim::plug(device);
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        ok = host->openBus() && host->start();
        control = std::make_shared<DazaruCommonControl>(kHandle, &listener, host);
        control->init();
        control->mApiResultCallback = &onApiResult;
        control->SLINDING_WINDOW_COUNT = 1;
    }
    ~Rig() {
        control->destroy();
        control.reset();
        host->closeBus();
        host.reset();
        sim::unplugAll();
        DazaruSdkManager::getInstance().removeAll();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
    }
    NoRecords listener;
    std::shared_ptr<DazaruBaseDevice> fields;
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> earbuds;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruCommonControl> control;
    bool ok = false;
};

void BM_DeviceInfoQuery(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("host did not open");
        return;
    }
    std::vector<double> us;
    uint64_t expected = benchsupport::resultsSoFar();
    for (auto _ : state) {
        auto task = std::make_shared<GetDeviceInfoTask>(kHandle);
        task->mIsReportResult = true;
        const auto t0 = std::chrono::steady_clock::now();
        rig.control->addTask(task);
        if (!waitResults(++expected) || gWaiter.lastType != 1012) {
            state.SkipWithError("no device-information result");
            return;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (deviceInfoListOf(*rig.fields).size() != 2) state.SkipWithError("records not stored");
    benchsupport::reportPercentiles(state, us);
    if (!us.empty()) {
        state.counters["commands"] = static_cast<double>(rig.device->commands().size()) / static_cast<double>(us.size());
    }
}
BENCHMARK(BM_DeviceInfoQuery)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
