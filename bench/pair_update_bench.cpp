// An earbud-pair update end to end through the exports, the real host, HID transport and link,
// against the simulated pair and both earbuds' flash (the partner's through the agent's relay).
//
// Throughput: two 1 MB images at real speed, one 59-byte output report per millisecond and at
// most one answer per millisecond, window 4. Reported: both images' bytes over the two program
// phases, in KB/s (1 KB = 1000 B). An agent page-program frame takes 9 reports for its 512 page
// bytes, a relayed partner frame 10: at most 53.9 KB/s over both.
// Memory: two 4 MB images on the scaled clock, the simulator's flashes allocated first and its
// records off. Reported: the heap held at the peak above the start, against both images.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "bench/heap_meter.h"
#include "bench/update_bench_support.h"
#include "engine/fota_data.h"
#include "platform/time.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/engine_test_handlers.h"

namespace {

using updatebench::gWatch;
using updatebench::imageBytes;
using updatebench::writeFile;

struct Rig : updatebench::RigBase {
    explicit Rig(size_t imageSize)
        : agentPath("dz_pair_bench_agent.bin"),
          partnerPath("dz_pair_bench_partner.bin"),
          agentImage(imageBytes(imageSize, 1)),
          partnerImage(imageBytes(imageSize, 3)) {
        writeFile(agentPath, agentImage);
        writeFile(partnerPath, partnerImage);
        sim::addCommonQueries(*pair);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair, dev);
        service->setRecording(false);
        pair->update([](sim::EarbudPairSim& p) {
            p.agent.destinations = {0x00, 0x01};
            p.partnerType = 0x00;
        });
        const uint32_t length = static_cast<uint32_t>(imageSize + 0x10000);
        service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
            f.reset(0x00200000, length);
            f.load(imageBytes(imageSize, 2));
            f.reference = agentImage;
        });
        service->update(sim::Earbud::Partner, [&](sim::SimFlash& f) {
            f.reset(0x00600000, length);
            f.load(imageBytes(imageSize, 4));
            f.reference = partnerImage;
        });
        auto fota = connect();
        device->mTarget = 4;
        fota->mCmdRecipient = 0;
        SetDfuAgentFilepathEx(kHandle, agentPath.c_str());
        SetDfuPartnerFilepathEx(kHandle, partnerPath.c_str());
        watch("start task AgentProgramDiffFotaStorageTask(0x0000)");
    }
    ~Rig() {
        std::remove(agentPath.c_str());
        std::remove(partnerPath.c_str());
    }
    std::string agentPath, partnerPath;
    std::vector<uint8_t> agentImage, partnerImage;
};

void BM_PairUpdateThroughput(benchmark::State& state) {
    constexpr size_t kImage = 1024 * 1024;
    double kbPerSecond = 0;
    for (auto _ : state) {
        Rig rig(kImage);
        rig.dev->setAnswerPacing(std::chrono::microseconds(1000));
        if (!rig.ok || !rig.runToVerified(240)) {
            state.SkipWithError("the update did not reach the integrity checks");
            return;
        }
        std::lock_guard<std::mutex> lock(gWatch.mutex);
        const double seconds = std::chrono::duration<double>(gWatch.programEnd - gWatch.programStart).count();
        kbPerSecond = 2.0 * static_cast<double>(kImage) / 1000.0 / seconds;
    }
    state.counters["KB/s"] = kbPerSecond;
    std::printf("two 1 MB images: program phases at %.1f KB/s (goal 49, bound 53.9)\n", kbPerSecond);
}
BENCHMARK(BM_PairUpdateThroughput)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PairUpdatePeakHeap(benchmark::State& state) {
    constexpr size_t kImage = 4 * 1024 * 1024;
    platform::ScaledClock fast(20.0);
    int64_t peak = 0;
    for (auto _ : state) {
        Rig rig(kImage);
        platform::setClock(&fast);
        heapmeter::resetPeak();
        const int64_t start = heapmeter::current();
        const bool verified = rig.ok && rig.runToVerified(600);
        peak = heapmeter::peak() - start;
        platform::setClock(nullptr);
        if (!verified) {
            state.SkipWithError("the update did not reach the integrity checks");
            return;
        }
    }
    const double both = 2.0 * static_cast<double>(kImage);
    state.counters["peak_per_both_images"] = static_cast<double>(peak) / both;
    std::printf("two 4 MB images: peak heap %lld bytes above the start (%.2f x both images, goal under 3)\n",
                static_cast<long long>(peak), static_cast<double>(peak) / both);
}
BENCHMARK(BM_PairUpdatePeakHeap)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
