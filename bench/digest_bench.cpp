// Digest throughput over a 4 MB image hashed in 4 KB blocks, the way image blocks are digested.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/digest.h"

namespace {

constexpr size_t kImageSize = 4 * 1024 * 1024;
constexpr uint32_t kBlock = 4096;

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(kImageSize);
        uint32_t x = 0x12345678;
        for (auto& b : v) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
        return v;
    }();
    return data;
}

void finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
    // Shown as "MB=<n>/s": megabytes (10^6) per second.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(kImageSize) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// One digest per block, as the compare steps do.
void BM_Sha256PerBlock(benchmark::State& state) {
    const auto& data = image();
    uint8_t digest[32];
    for (auto _ : state) {
        Sha256 ctx;
        for (size_t off = 0; off < kImageSize; off += kBlock) {
            Sha256::update(ctx, data.data() + off, kBlock);
            Sha256::final(ctx, digest);
        }
        benchmark::DoNotOptimize(digest);
    }
    finish(state);
}

// One digest over the whole image fed in blocks: the same work sha256sum does on a file.
void BM_Sha256WholeImage(benchmark::State& state) {
    const auto& data = image();
    uint8_t digest[32];
    for (auto _ : state) {
        Sha256 ctx;
        for (size_t off = 0; off < kImageSize; off += kBlock) Sha256::update(ctx, data.data() + off, kBlock);
        Sha256::final(ctx, digest);
        benchmark::DoNotOptimize(digest);
    }
    finish(state);
}

void BM_Crc8(benchmark::State& state) {
    const auto& data = image();
    for (auto _ : state) {
        uint8_t acc = 0;
        for (size_t off = 0; off < kImageSize; off += kBlock) acc ^= calcCrc8(data.data() + off, kBlock);
        benchmark::DoNotOptimize(acc);
    }
    finish(state);
}

void BM_Crc32(benchmark::State& state) {
    const auto& data = image();
    for (auto _ : state) {
        uint32_t acc = 0;
        for (size_t off = 0; off < kImageSize; off += kBlock) acc ^= calcCrc32(data.data() + off, kBlock);
        benchmark::DoNotOptimize(acc);
    }
    finish(state);
}

}  // namespace

BENCHMARK(BM_Sha256PerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256WholeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
