// Saving a custom EQ of ten bands for the four rates of the extended table, from the request
// to its result (3005): the handler's coefficient generation, the real-time update and the save
// sequence, through the real device, host, HID transport and link to the simulated headset
// (11 commands) or earbud pair (20, the partner's relayed through the agent).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "audio/eq_records.h"
#include "audio/peq_data.h"
#include "bench/bench_support.h"
#include "engine/common_control.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/eq_handlers.h"
#include "tests/sim/sim_device.h"

namespace {

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;

using benchsupport::gWaiter;
using benchsupport::resultsSoFar;
using benchsupport::waitResults;

EqPayload tenBands() {
    EqPayload p;
    p.index = 0;
    p.bandCount = 10;
    p.sampleRate = 48000;
    p.masterGain = -2.0;
    for (int i = 0; i < 10; ++i) {
        p.bands[i].type = 2;
        p.bands[i].frequency = 31.25 * (1 << i);
        p.bands[i].gain = i % 5 - 2.0;
        p.bands[i].q = 1.41;
    }
    return p;
}

struct Rig {
    explicit Rig(bool earbuds) {
        CloseDazaruSDKEx();
        sim::unplugAll();
        PeqDataMap::getInstance().removeAll();
        device = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(device);
        sim::addCommonQueries(*pair);
        eq = sim::addEqDevice(*pair);
        const std::string category = earbuds ? "KR7734_EARBUDS" : "KR7756_HEADSET";
        pair->update([&](sim::EarbudPairSim& p) {
            p.agent.nv[0x1002] = sim::Bytes(category.begin(), category.end());
            p.agent.nv[0x1001] = {2};
            p.agent.nv[0xF233] = {};
            p.agent.nv[0xF234] = sim::eq::subsetList({0xF240, 0xF241});
        });
        pair->mapChannel(0x80, &pair->agent);  // relays go out on the role channel
        sim::plug(device);
        InitParams params{};
        params.vid = kVid;
        params.pid = kPid;
        params.apiResultCallback = &benchsupport::onApiResult;
        const uint64_t before = resultsSoFar();
        handle = InitializeDazaruSDKEx(params);
        if (handle < 0 || !waitResults(before + 1)) return;
        lib = DazaruSdkManager::getInstance().getDevice(static_cast<uint16_t>(handle));
        if (!lib || !startUpDone()) return;
        lib->mChipCode = 100;
        if (earbuds) {
            DazaruSdkManager::getInstance().setRelayDestination(0x05, 0x01);
            lib->mDeviceType = 1;
            lib->gIsPartnerExisting = 1;
        }
        // The read a save needs; it resets the rate table, so the option comes after it.
        const uint64_t read = resultsSoFar();
        lib->getAllEQSettings();
        if (!waitResults(read + 1) || gWaiter.lastType != 3001) return;
        peq = PeqDataMap::getInstance().getPeqData(static_cast<uint16_t>(handle));
        peq->setExtraParam("SUPPORT_LDAC", "true");
        ok = peq->getSampleRates().size() == 4;
    }
    // The start-up's queries (an earbud pair's KVFS read among them) have all ended.
    bool startUpDone() const {
        for (int i = 0; i < 3000; ++i) {
            const std::shared_ptr<DazaruCommonControl> common = lib->existingControl(ControlKind::Common);
            if (common && !common->getCurrentTask() && common->queuedTaskCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Rig() {
        lib.reset();
        CloseDazaruSDKEx();
        DazaruSdkManager::getInstance().setRelayDestination(0, 0);
        sim::unplugAll();
        PeqDataMap::getInstance().removeAll();
    }
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::EqDevice> eq;
    int32_t handle = -1;
    std::shared_ptr<DazaruBaseDevice> lib;
    std::shared_ptr<PeqData> peq;
    bool ok = false;
};

void runSave(benchmark::State& state, bool earbuds) {
    Rig rig(earbuds);
    if (!rig.ok) {
        state.SkipWithError("device not up");
        return;
    }
    const EqPayload payload = tenBands();
    // The handler's generation on its own, on the same table and bands.
    const PeqUiData ui = eqParamsToUiData(eqPayloadToParams(payload));
    const std::map<int32_t, double> rates = rig.peq->getSampleRates();
    PeqData generator(0xFF00);
    std::vector<double> us;
    double generationUs = 0;
    uint64_t expected = resultsSoFar();
    rig.device->clearRecords();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rig.lib->setEQSetting(101, 1, payload);
        if (!waitResults(++expected) || gWaiter.lastType != 3005) {
            state.SkipWithError("no save result");
            return;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        const auto g0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(generator.generateCoefficients(rates, ui));
        generationUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - g0).count();
        state.ResumeTiming();
    }
    benchsupport::reportPercentiles(state, us);
    double total = 0;
    for (double u : us) total += u;
    // Shown as "generation_share": the part of a request spent generating coefficients.
    if (total > 0) state.counters["generation_share"] = generationUs / total;
    if (!us.empty())
        state.counters["commands"] = static_cast<double>(rig.device->commands().size()) / static_cast<double>(us.size());
}

void BM_SaveCustomEqHeadset(benchmark::State& state) { runSave(state, false); }
void BM_SaveCustomEqEarbudPair(benchmark::State& state) { runSave(state, true); }
BENCHMARK(BM_SaveCustomEqHeadset)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveCustomEqEarbudPair)->Iterations(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
