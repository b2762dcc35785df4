// Custom-partition programming of an image whose every page holds data.
//
// ProgramOverLink: a 1 MB image erased and programmed through a control, the real host, HID
// transport and link, on the link of one report per millisecond each way, into the simulated
// device's flash: image bytes per second and commands per second (goal: at least 52 KB/s).
// BuildCommands: the command list of a 4 MB image built on the caller's thread: its time and
// the peak heap against the image's size (goals: under 1 s, under 3 times the image).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "bench/heap_meter.h"
#include "custom/custom_partition_tasks.h"
#include "engine/common_control.h"
#include "engine/fota_data.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/sim/sim_device.h"
#include "tests/support/engine_test_handlers.h"

namespace {

constexpr uint16_t kHandle = 0x0000;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
constexpr uint32_t kPartition = 0x00100000;

// An image file of size bytes, none of its pages all 0xFF; removed with the object.
struct ImageFile {
    explicit ImageFile(size_t size) : path("/tmp/dz_custom_program_bench_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(size)) {
        std::vector<char> bytes(size);
        uint32_t x = 0x2468ACE1u;
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>((x >> 24) & 0x7F);
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~ImageFile() { std::remove(path.c_str()); }
    std::string path;
};

CustomPartitionRequest requestFor(const std::string& path) {
    CustomPartitionRequest r;
    r.imagePath = path;
    r.partitionAddress = kPartition;
    r.storageType = 1;
    return r;
}

struct Rig {
    Rig() {
        sim::unplugAll();
        device = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(device);
        flash = sim::addFotaService(*pair);
        flash->update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(kPartition, 0x200000); });
        sim::plug(device);
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        ok = host->openBus() && host->start();
        control = std::make_shared<DazaruCommonControl>(kHandle, &listener, host);
        control->init();
        control->mApiResultCallback = &benchsupport::onApiResult;
    }
    ~Rig() {
        control->destroy();
        control.reset();
        host->closeBus();
        host.reset();
        pair.reset();
        sim::unplugAll();
    }
    bool waitIdle() {
        for (int i = 0; i < 600000; ++i) {
            if (!control->getCurrentTask() && control->queuedTaskCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }
    benchsupport::NoRecords listener;
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::FotaService> flash;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruCommonControl> control;
    bool ok = false;
};

void BM_ProgramOverLink(benchmark::State& state) {
    constexpr size_t kImageSize = 1024 * 1024;
    FotaDataMap::getInstance().getFotaData(kHandle)->mPagesPerProgram = 2;
    ImageFile image(kImageSize);
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("host did not open");
        return;
    }
    size_t commands = 0;
    for (auto _ : state) {
        auto task = std::make_shared<CustomProgramTask>(kHandle);
        task->mRequest = requestFor(image.path);
        rig.control->addTask(task);
        if (!rig.waitIdle()) {
            state.SkipWithError("the task did not end");
            return;
        }
        commands = task->mTaskCmdList.size();
    }
    if (rig.flash->count(0x0402) * 2 != state.iterations() * kImageSize / 256) state.SkipWithError("pages missing");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageSize));
    state.counters["image_KB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kImageSize) / 1000.0,
                                                      benchmark::Counter::kIsRate);
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * commands), benchmark::Counter::kIsRate);
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ProgramOverLink)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BuildCommands(benchmark::State& state) {
    constexpr size_t kImageSize = 4 * 1024 * 1024;
    FotaDataMap::getInstance().getFotaData(kHandle)->mPagesPerProgram = 2;
    ImageFile image(kImageSize);
    size_t commands = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = heapmeter::current();
        heapmeter::resetPeak();
        {
            CustomProgramTask task(kHandle);
            task.mRequest = requestFor(image.path);
            task.genTaskCmdList();
            commands = task.mTaskCmdList.size();
        }
        peak = heapmeter::peak() - before;
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["peak_per_image"] = static_cast<double>(peak) / static_cast<double>(kImageSize);
    std::printf("commands of a %zu-byte image: %zu, peak heap %lld bytes (%.2f x the image)\n", kImageSize, commands,
                static_cast<long long>(peak), static_cast<double>(peak) / static_cast<double>(kImageSize));
}
BENCHMARK(BM_BuildCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
