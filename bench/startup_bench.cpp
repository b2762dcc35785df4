// Start-up through the exports: from InitializeDazaruSDKEx to the product-category result of a
// simulated earbud pair (the open, the threads, the API record and the two NV reads of the
// query), closing again between runs. Also states the size of the shared library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/sim_device.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace {

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool category = false;
};
Waiter gWaiter;

void onApiResult(Result r) {
    if (r.type != 9001 || r.status != 0) return;
    {
        std::lock_guard<std::mutex> lock(gWaiter.mutex);
        gWaiter.category = true;
    }
    gWaiter.cv.notify_all();
}

bool waitCategory() {
    std::unique_lock<std::mutex> lock(gWaiter.mutex);
    return gWaiter.cv.wait_for(lock, std::chrono::seconds(30), [] { return gWaiter.category; });
}

// The shared library sits in the build directory, one above the benchmarks' own.
long sharedLibrarySize() {
#ifdef __linux__
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    std::string path(exe, static_cast<size_t>(n));
    for (int up = 0; up < 2; ++up) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return -1;
        path.resize(slash);
    }
    std::ifstream file(path + "/libDazaruHidCoreLib.so", std::ios::binary | std::ios::ate);
    return file ? static_cast<long>(file.tellg()) : -1;
#else
    return -1;
#endif
}

void BM_StartUpToProductCategory(benchmark::State& state) {
    sim::unplugAll();
    CloseDazaruSDKEx();
    auto device = sim::SimDevice::create(kVid, kPid);
    sim::EarbudPairSim pair(device);
    pair.update([](sim::EarbudPairSim& p) {
        const std::string text = "KR7734_EARBUDS";
        for (sim::SimNode* node : {&p.agent, &p.partner}) {
            node->nv[0x1002] = sim::Bytes(text.begin(), text.end());
            node->nv[0x1001] = {2};
        }
    });
    sim::addCommonQueries(pair);
    sim::plug(device);

    InitParams params{};
    params.vid = kVid;
    params.pid = kPid;
    params.apiResultCallback = &onApiResult;
    std::vector<double> us;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(gWaiter.mutex);
            gWaiter.category = false;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (InitializeDazaruSDKEx(params) != 0 || !waitCategory()) {
            state.SkipWithError("no product category");
            break;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        us.push_back(elapsed * 1e6);
        CloseDazaruSDKEx();
    }
    CloseDazaruSDKEx();
    sim::unplugAll();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    state.counters["lib_bytes"] = static_cast<double>(sharedLibrarySize());
}
BENCHMARK(BM_StartUpToProductCategory)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const long size = sharedLibrarySize();
    if (size >= 0)
        std::printf("libDazaruHidCoreLib.so: %ld bytes\n", size);
    else
        std::printf("libDazaruHidCoreLib.so: not found next to the benchmarks\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
