// Commands through a common control, the real host, HID transport and HID link, and the
// simulated device behind the hidapi stand-in.
//
// RoundTrip: one command from addTask to its result callback, the device answering at once.
// Window4Throughput: page-program-sized commands (530-byte frames) through a window of four, the
// device answering each one 1 ms apart at the soonest (one input report per millisecond, as a
// full-speed USB device). The host writes one 59-byte output report per millisecond, so a
// 530-byte frame takes 9 reports = 9 ms: at most 530 B / 9 ms ~= 58.9 KB/s, whatever the window.
// With four commands in flight the answer path (<= 1 ms answer pacing + <= 4 ms receive cycle)
// hides behind the writes; with a window of one it adds to every command.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "engine/common_control.h"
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

class BenchPacket : public BaseVovePacket {
public:
    BenchPacket(uint16_t id, size_t payload) : BaseVovePacket(kHandle) {
        mVoveCmdId = id;
        mName = "BenchCmd";
        mPayload.assign(payload, 0x5A);
        std::vector<uint8_t> out;
        genRawVovePacket(out);
    }
};

class BenchTask : public DazaruBaseTask {
public:
    BenchTask(std::vector<std::shared_ptr<BaseVovePacket>> packets) : DazaruBaseTask(kHandle, 20), packets_(std::move(packets)) {
        mName = "BenchTask";
        mIsReportResult = true;
        mResult = std::make_shared<BaseMessage>();
        mResult->type = 1;
        mResult->status = 0;
    }
    void genTaskCmdList() override { mTaskCmdList = packets_; }

private:
    std::vector<std::shared_ptr<BaseVovePacket>> packets_;
};

struct Rig {
    Rig() {
        sim::unplugAll();
        device = sim::SimDevice::create(kVid, kPid);
        sim::plug(device);
        host = std::make_shared<sim::SimHidHost>(kHandle, kVid, kPid);
        ok = host->openBus() && host->start();
        control = std::make_shared<DazaruCommonControl>(kHandle, &listener, host);
        control->init();
        control->mApiResultCallback = &onApiResult;
    }
    ~Rig() {
        control->destroy();
        control.reset();
        host->closeBus();
        host.reset();
        sim::unplugAll();
    }
    NoRecords listener;
    std::shared_ptr<sim::SimDevice> device;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<DazaruCommonControl> control;
    bool ok = false;
};

void BM_RoundTrip(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("host did not open");
        return;
    }
    sim::answerAtOnce(*rig.device, 0x0B01);
    std::vector<double> us;
    uint64_t expected = benchsupport::resultsSoFar();
    for (auto _ : state) {
        auto task = std::make_shared<BenchTask>(std::vector<std::shared_ptr<BaseVovePacket>>{
            std::make_shared<BenchPacket>(0x0B01, 4)});
        const auto t0 = std::chrono::steady_clock::now();
        rig.control->addTask(task);
        if (!waitResults(++expected)) {
            state.SkipWithError("no result");
            return;
        }
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    benchsupport::reportPercentiles(state, us);
}
BENCHMARK(BM_RoundTrip)->Iterations(400)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WindowThroughput(benchmark::State& state) {
    constexpr size_t kPayload = 524;  // 530-byte frames
    constexpr int kCommands = 64;
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("host did not open");
        return;
    }
    sim::PacedAnswerer answerer(rig.device, 1);
    answerer.serve(0x0C01);
    rig.control->SLINDING_WINDOW_COUNT = static_cast<uint32_t>(state.range(0));
    uint64_t expected = benchsupport::resultsSoFar();
    size_t frameBytes = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<BaseVovePacket>> packets;
        for (int i = 0; i < kCommands; ++i) packets.push_back(std::make_shared<BenchPacket>(0x0C01, kPayload));
        frameBytes = packets[0]->mRawPacket.size() - 1;  // without the routing byte
        rig.control->addTask(std::make_shared<BenchTask>(packets));
        if (!waitResults(++expected)) {
            state.SkipWithError("no result");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCommands * static_cast<int64_t>(frameBytes));
    state.counters["KB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCommands * frameBytes / 1000.0,
                                                benchmark::Counter::kIsRate);
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
}
BENCHMARK(BM_WindowThroughput)->Arg(4)->Arg(1)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
