// A single-device update end to end through the exports, the real host, HID transport and link,
// against the simulated earbud and its flash.
//
// Throughput: a 1 MB image at real speed, the host writing one 59-byte output report per
// millisecond and the device answering at most once per millisecond, window 4. Reported: the
// image's bytes over the program phase, in KB/s (1 KB = 1000 B). A page-program frame takes 9
// reports for its 512 page bytes: at most 56.9 KB/s.
// Memory: a 4 MB update on the scaled clock, the simulator's flash allocated before the start and
// its records off. Reported: the heap held at the peak above the start, in images.
#include <benchmark/benchmark.h>

#include <atomic>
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
#include "tests/sim/device_info_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/support/engine_test_handlers.h"

namespace {

using updatebench::gWatch;
using updatebench::imageBytes;
using updatebench::writeFile;

struct Rig : updatebench::RigBase {
    explicit Rig(size_t imageSize) : path("dz_update_bench_image.bin"), image(imageBytes(imageSize, 1)) {
        writeFile(path, image);
        sim::addDeviceInformation(*pair);
        service = sim::addFotaService(*pair, dev);
        service->setRecording(false);
        service->update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
            f.reset(0x00080000, static_cast<uint32_t>(imageSize + 0x10000));
            f.load(imageBytes(imageSize, 2));
            f.reference = image;
        });
        connect();
        SetDfuAgentFilepathEx(kHandle, path.c_str());
        watch("start task ProgramDiffFotaStorageTask(0x0000)");
    }
    ~Rig() { std::remove(path.c_str()); }
    std::string path;
    std::vector<uint8_t> image;
};

void BM_UpdateThroughput(benchmark::State& state) {
    constexpr size_t kImage = 1024 * 1024;
    double kbPerSecond = 0;
    for (auto _ : state) {
        Rig rig(kImage);
        rig.dev->setAnswerPacing(std::chrono::microseconds(1000));
        if (!rig.ok || !rig.runToVerified(120)) {
            state.SkipWithError("the update did not reach the integrity check");
            return;
        }
        std::lock_guard<std::mutex> lock(gWatch.mutex);
        const double seconds = std::chrono::duration<double>(gWatch.programEnd - gWatch.programStart).count();
        kbPerSecond = static_cast<double>(kImage) / 1000.0 / seconds;
    }
    state.counters["KB/s"] = kbPerSecond;
    std::printf("1 MB update: program phase at %.1f KB/s (goal 52, bound 56.9)\n", kbPerSecond);
}
BENCHMARK(BM_UpdateThroughput)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UpdatePeakHeap(benchmark::State& state) {
    constexpr size_t kImage = 4 * 1024 * 1024;
    platform::ScaledClock fast(20.0);
    int64_t peak = 0;
    for (auto _ : state) {
        Rig rig(kImage);
        platform::setClock(&fast);
        heapmeter::resetPeak();
        const int64_t start = heapmeter::current();
        const bool verified = rig.ok && rig.runToVerified(300);
        peak = heapmeter::peak() - start;
        platform::setClock(nullptr);
        if (!verified) {
            state.SkipWithError("the update did not reach the integrity check");
            return;
        }
    }
    state.counters["peak_per_image"] = static_cast<double>(peak) / static_cast<double>(kImage);
    std::printf("4 MB update: peak heap %lld bytes above the start (%.2f x the image, goal under 3)\n",
                static_cast<long long>(peak), static_cast<double>(peak) / static_cast<double>(kImage));
}
BENCHMARK(BM_UpdatePeakHeap)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
