// Receive-thread cost of an idle open connection, and send throughput of 62-byte reports,
// over the real HID link and transport against the simulated device (no device latency).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"
#include "tests/sim/sim_device.h"

namespace {

constexpr uint16_t kHandle = 0x0100;
constexpr uint16_t kVid = 0x1234;
constexpr uint16_t kPid = 0x5678;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct OpenHost {
    OpenHost() {
        device = sim::SimDevice::create(kVid, kPid);
        sim::plug(device);
        host = std::make_unique<GeneralHost>(kHandle,
                                             std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, kVid, kPid));
        ok = host->openBus() && host->start();
    }
    ~OpenHost() {
        host->closeBus();
        host.reset();
        sim::unplugAll();
    }
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<GeneralHost> host;
    bool ok = false;
};

// The main thread only sleeps, the transmit thread waits: the process's CPU time is the
// receive thread polling the idle device (four reads at most per 4-ms cycle).
void BM_IdleReceiveThreadCpu(benchmark::State& state) {
    OpenHost open;
    if (!open.ok) {
        state.SkipWithError("open failed");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpu += processCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["rx_cpu_ms_per_wall_s"] = cpu * 1000.0 / wall;
}
BENCHMARK(BM_IdleReceiveThreadCpu)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Items of a channel byte and a 59-byte frame: one 62-byte report each. Timed from the first
// send to the device having every report.
void BM_SendThroughput62ByteReports(benchmark::State& state) {
    OpenHost open;
    if (!open.ok) {
        state.SkipWithError("open failed");
        return;
    }
    const size_t reports = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> item{0x80};
    const auto frame = sim::frame::command(0x0C01, sim::Bytes(53, 0x5A));
    item.insert(item.end(), frame.begin(), frame.end());
    size_t total = 0;
    for (auto _ : state) {
        open.device->clearRecords();
        for (size_t i = 0; i < reports; ++i) open.host->send(item);
        while (open.device->writtenReports().size() < reports)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        total += reports;
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.SetBytesProcessed(static_cast<int64_t>(total * 62));
    state.counters["reports_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["KB_per_s"] =
        benchmark::Counter(static_cast<double>(total) * 62 / 1024.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendThroughput62ByteReports)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
