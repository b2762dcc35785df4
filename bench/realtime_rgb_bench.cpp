// Real-time RGB against the simulated chip: frames per second and per-report write latency of
// 30-triplet frames (91 bytes, two reports), without pacing and paced by the chip's answers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "keyboard_mouse/rgb/realtime_rgb_control.h"
#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/kbm_chip_sim.h"
#include "tests/sim/kbm_rgb_frames_service.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5692;
constexpr size_t kTriplets = 30;

struct SimulatedChip {
    SimulatedChip() {
        device = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(device);
        chip = std::make_unique<sim::KbmChipSim>(*pair);
        answers = sim::addRgbFrames(*chip, device);
        sim::plug(device);
        host = std::make_shared<GeneralHost>(kHandle,
                                             std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, kVid, kPid));
        ok = host->openBus() && host->start();
    }
    ~SimulatedChip() {
        host->closeBus();
        host.reset();
        chip.reset();
        pair.reset();
        sim::unplugAll();
    }
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::unique_ptr<sim::KbmChipSim> chip;
    std::shared_ptr<sim::RgbFrameAnswers> answers;
    std::shared_ptr<GeneralHost> host;
    bool ok = false;
};

// range(0): the pending-frame limit (0: no pacing).
void BM_RealtimeRgbFrames(benchmark::State& state) {
    SimulatedChip chip;
    if (!chip.ok) {
        state.SkipWithError("open failed");
        return;
    }
    RealtimeRGBControl rgb(kHandle);
    rgb.start(0x90, static_cast<uint32_t>(state.range(0)), 0, chip.host, nullptr);
    const std::vector<uint8_t> data(3 * kTriplets, 0x7F);
    std::vector<double> perReport;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rgb.setData(0x00, data);
        const auto t1 = std::chrono::steady_clock::now();
        perReport.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 2);
    }
    rgb.stop();
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    benchsupport::reportPercentiles(state, perReport);
}
BENCHMARK(BM_RealtimeRgbFrames)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
