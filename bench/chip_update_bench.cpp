// A whole chip firmware update against the simulated chip through the update exports: a
// 192 KB area, from the start to "APP_INTEGRITY_CHECK_SUCCESS". Reported: the total time and
// the 256-byte blocks written per second (the receive cycle bounds both).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/kbm_chip_sim.h"
#include "tests/sim/kbm_chip_update_sim.h"

namespace {

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5693;
constexpr uint32_t kArea1Flash = 0x203000;  // file offset 0x3000
constexpr uint32_t kSize1 = 0x1000;
constexpr uint32_t kArea2Flash = 0x240000;
constexpr uint32_t kSize2 = 192 * 1024;

std::atomic<bool> gVerified{false};

void onResult(Result r) {
    if (r.type == 10011) gVerified = true;
}

void put32(std::vector<char>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

struct BenchImage {
    std::string path = "dz_chip_update_bench_image.bin";
    BenchImage() {
        std::vector<char> bytes(0x3000 + kSize1 + kSize2 + 0x100);
        uint32_t x = 0x2468ACE1u;
        for (char& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>(x >> 24);
        }
        put32(bytes, 0x25E7, kArea1Flash);
        put32(bytes, 0x25F0, kArea2Flash);
        put32(bytes, 0x3000, kSize1);
        put32(bytes, 0x3000 + kSize1, kSize2);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~BenchImage() { std::remove(path.c_str()); }
};

void BM_ChipUpdate192K(benchmark::State& state) {
    BenchImage image;
    auto device = sim::SimDevice::create(kVid, kPid);
    sim::EarbudPairSim pair(device);
    sim::KbmChipSim chip(pair);
    sim::ChipUpdateSim update(chip);
    update.change([](sim::ChipUpdateSim::State& s) {
        s.activeArea = 1;
        s.area1.start = kArea1Flash - 0x200000;
        s.area2.start = kArea2Flash - 0x200000;
    });
    sim::plug(device);
    InitParams params{};
    params.vid = kVid;
    params.pid = kPid;
    params.targetDevice = 12;
    params.apiResultCallback = &onResult;
    const int32_t handle = InitializeDazaruSDKEx(params);
    if (handle < 0) {
        state.SkipWithError("open failed");
        sim::unplugAll();
        return;
    }
    const auto h = static_cast<uint16_t>(handle);
    SetDfuDeviceFilepathEx(h, image.path.c_str());
    double seconds = 0;
    for (auto _ : state) {
        gVerified = false;
        const auto t0 = std::chrono::steady_clock::now();
        StartDataTransferEx(h);
        while (!gVerified) {
            if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(5)) {
                state.SkipWithError("no APP_INTEGRITY_CHECK_SUCCESS");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double blocks = kSize2 / 256.0;
    state.counters["blocks_per_s"] = blocks / seconds;
    std::printf("chip update of a %u-byte area: %.2f s, %.0f blocks per second\n", kSize2, seconds, blocks / seconds);
    CloseDazaruSDKEx();
    sim::unplugAll();
}
BENCHMARK(BM_ChipUpdate192K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
