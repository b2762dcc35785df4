// Reassembly throughput of the HID transport, and the cost of one read/write of the HID link
// through the platform layer and the hidapi stand-in.
#include <benchmark/benchmark.h>

#include "libLinker/physical/hid_controller.h"
#include "libLinker/transport/hid_transport.h"
#include "tests/sim/sim_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Full input reports carrying back-to-back Vove frames of frameSize bytes on one channel.
std::vector<Bytes> makeChunks(size_t frameSize, size_t totalBytes) {
    Bytes stream;
    while (stream.size() < totalBytes) {
        Bytes payload(frameSize - 6, 0x42);
        for (uint8_t b : sim::frame::vove(0x05, 0x5B, 0x0A0C, payload)) stream.push_back(b);
    }
    std::vector<Bytes> chunks;
    for (size_t i = 0; i < stream.size(); i += 61) {
        const size_t n = std::min<size_t>(61, stream.size() - i);
        Bytes c(3 + n);
        c[0] = 0x07;
        c[1] = static_cast<uint8_t>(n);
        c[2] = 0x80;
        std::copy(stream.begin() + i, stream.begin() + i + n, c.begin() + 3);
        chunks.push_back(std::move(c));
    }
    return chunks;
}

void BM_ParseRxData(benchmark::State& state) {
    const auto chunks = makeChunks(static_cast<size_t>(state.range(0)), 1 << 16);
    size_t bytes = 0;
    for (const auto& c : chunks) bytes += c.size() - 3;
    HidTransport transport(0x0100);
    for (auto _ : state) {
        for (const auto& c : chunks) {
            if (transport.parseRxData(c)) {
                while (transport.getRxPacketQueueSize() > 0) transport.popRxPacket();
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseRxData)->Arg(16)->Arg(200)->Arg(2000);

struct OpenLink {
    OpenLink() {
        sim::unplugAll();
        device = sim::SimDevice::create(0x1234, 0x5678);
        sim::plug(device);
        link.open(std::make_shared<LinkParam>(3, 59, 0x1234, 0x5678));
    }
    ~OpenLink() {
        link.close();
        sim::unplugAll();
    }
    std::shared_ptr<sim::SimDevice> device;
    HidController link{0x0100};
};

void BM_HidReadEmpty(benchmark::State& state) {
    OpenLink o;
    Bytes out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(o.link.read(out));
    }
}
BENCHMARK(BM_HidReadEmpty);

void BM_HidReadFullReport(benchmark::State& state) {
    OpenLink o;
    Bytes out;
    const Bytes payload(61 * 1000, 0x42);
    for (auto _ : state) {
        if (o.device->pendingBytes() == 0) {
            state.PauseTiming();
            o.device->queueBytes(0x80, payload);
            state.ResumeTiming();
        }
        out.clear();
        benchmark::DoNotOptimize(o.link.read(out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 61));
}
BENCHMARK(BM_HidReadFullReport);

void BM_HidWrite(benchmark::State& state) {
    OpenLink o;
    Bytes report(62, 0);
    report[0] = 0x06;
    report[1] = 59;
    report[2] = 0x80;
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.link.write(report));
        if (++n % 4096 == 0) {
            state.PauseTiming();
            o.device->clearRecords();  // the simulator keeps every report it was sent
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 64));
}
BENCHMARK(BM_HidWrite);

}  // namespace

BENCHMARK_MAIN();
