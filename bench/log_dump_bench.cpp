// The device log dump through its export: a simulated headset holding a 256 KB mini dump (1024
// pages in four regions), each page read in a command of its own on the link of one report per
// millisecond each way, the writer filing the pages into a temporary directory.
//
// LogDump: pages per second from START to its ending record, and the writer thread's CPU time.
// WriterWaiting: the writer's CPU while it waits for pages that do not come (the device leaves
// every page read unanswered); the goal is under 1 % of a core.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/sdk_manager.h"
#include "custom/log_dump_control.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/dump_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/sim_device.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;
constexpr int kPages = 1024;

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    int ends = 0;
    int lastStatus = -1;
};
Waiter gWaiter;

void onApiResult(Result r) {
    if (r.type != 10017 || r.status == 9) return;
    {
        std::lock_guard<std::mutex> lock(gWaiter.mutex);
        ++gWaiter.ends;
        gWaiter.lastStatus = r.status;
    }
    gWaiter.cv.notify_all();
}

bool waitEnds(int n) {
    std::unique_lock<std::mutex> lock(gWaiter.mutex);
    return gWaiter.cv.wait_for(lock, std::chrono::seconds(60), [&] { return gWaiter.ends >= n; });
}

// CPU seconds of a running thread; negative once it has ended.
double threadCpuSeconds(pthread_t thread) {
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Rig {
    Rig() {
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("dz_log_dump_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        CloseDazaruSDKEx();
        sim::unplugAll();
        device = sim::SimDevice::create(kVid, kPid);
        pair = std::make_unique<sim::EarbudPairSim>(device);
        pair->update([](sim::EarbudPairSim& p) {
            const std::string text = "KR7756_HEADSET";
            p.agent.nv[0x1002] = sim::Bytes(text.begin(), text.end());
        });
        sim::addCommonQueries(*pair);
        dumps = sim::addDumps(*pair);
        dumps->update([](sim::DumpState& s) {
            s.ranges[1] = {0, 3};
            s.ranges[0] = {1, 0};
            for (uint32_t r = 0; r < 4; ++r) s.regions[{1, r}] = {0x00100000 * (r + 1), kPages / 4 * 256};
        });
        sim::plug(device);
        InitParams p{};
        p.vid = kVid;
        p.pid = kPid;
        p.apiResultCallback = &onApiResult;
        ok = InitializeDazaruSDKEx(p) == 0;
        // The start-up query is done before the dump starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Rig() {
        CloseDazaruSDKEx();
        sim::unplugAll();
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::shared_ptr<DazaruLogDumpControl> control() {
        auto d = DazaruSdkManager::getInstance().getDevice(0x0000);
        return d ? std::static_pointer_cast<DazaruLogDumpControl>(d->existingControl(DazaruBaseDevice::ControlKind::LogDump))
                 : nullptr;
    }
    // The writer thread of the dump that runs, once it has started.
    bool writerOf(pthread_t& out) {
        for (int i = 0; i < 5000; ++i) {
            auto c = control();
            if (c && c->writerActive()) {
                // Its thread object is set just after the flag.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                out = c->mWriterThread.native_handle();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Samples the writer's CPU time until it ends; the last sample is its total.
    void sampleWriter(std::atomic<bool>& stop, std::atomic<double>& cpu) {
        pthread_t writer;
        if (!writerOf(writer)) return;
        while (!stop) {
            const double s = threadCpuSeconds(writer);
            if (s >= 0) cpu = s;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fs::path previous;
    fs::path dir;
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::DumpStore> dumps;
    bool ok = false;
};

void BM_LogDump(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("device did not open");
        return;
    }
    int ends = 0;
    double seconds = 0;
    double writerCpu = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<double> cpu{0};
        std::thread sampler([&] { rig.sampleWriter(stop, cpu); });
        const auto t0 = std::chrono::steady_clock::now();
        StartLogDumpEx(0x0000);
        const bool ended = waitEnds(++ends);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stop = true;
        sampler.join();
        writerCpu += cpu;
        if (!ended || gWaiter.lastStatus != 0) {
            state.SkipWithError("the dump did not end well");
            return;
        }
    }
    const double dumps = static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = dumps * kPages / seconds;
    state.counters["KB_per_s"] = dumps * kPages * 256 / 1000.0 / seconds;
    state.counters["writer_cpu_ms"] = writerCpu * 1000.0 / dumps;
}
BENCHMARK(BM_LogDump)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriterWaiting(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("device did not open");
        return;
    }
    rig.dumps->update([](sim::DumpState& s) {
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t page = 0; page < kPages / 4; ++page) s.silentPages.insert(0x00100000 * (r + 1) + page * 256);
    });
    double share = 0;
    for (auto _ : state) {
        StartLogDumpEx(0x0000);
        pthread_t writer;
        if (!rig.writerOf(writer)) {
            state.SkipWithError("no writer");
            return;
        }
        // Within the first page read's time-outs: the writer only waits.
        const double cpu0 = threadCpuSeconds(writer);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu1 = threadCpuSeconds(writer);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        share = (cpu1 - cpu0) / wall * 100.0;
    }
    state.counters["writer_cpu_percent"] = share;
}
BENCHMARK(BM_WriterWaiting)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
