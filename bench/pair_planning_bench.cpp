// Planning an earbud-pair update of two 4 MB images: both images read into 4 KB blocks with
// their digests and both earbuds' erased-status queries, then both comparisons' group digests
// and queries. Reported: the time of each, and the heap the planning holds at its peak above its
// start, against the two images' size (expected: about the two block lists).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/heap_meter.h"
#include "engine/fota_data.h"
#include "relay_fota/dual_planning_tasks.h"

namespace {

constexpr uint16_t kHandle = 0x0301;
constexpr size_t kImageSize = 4 * 1024 * 1024;

// Written once, removed when the program ends.
struct BenchImage {
    std::string path;
    ~BenchImage() { std::remove(path.c_str()); }
};

std::string writeImage(const char* path, uint32_t seed) {
    std::vector<char> bytes(kImageSize);
    uint32_t x = seed;
    for (char& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const std::string& agentPath() {
    static const BenchImage image{writeImage("dz_pair_planning_agent.bin", 0x2468ACE1u)};
    return image.path;
}
const std::string& partnerPath() {
    static const BenchImage image{writeImage("dz_pair_planning_partner.bin", 0x13579BDFu)};
    return image.path;
}

std::shared_ptr<FotaData> freshRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kHandle);
    FotaDataMap::getInstance().clearDataLists(kHandle);
    fota->mFilePath = agentPath();
    fota->mPartnerFilePath = partnerPath();
    fota->mPartitionAddress = 0x00200000;
    fota->mPartnerPartitionAddress = 0x00600000;
    fota->mAgentStorageType = 1;
    fota->mPartnerStorageType = 1;
    fota->mEraseQuerySpan = 0x80000;
    return fota;
}

void BM_ReadBothImagesIntoBlocksAndQueries(benchmark::State& state) {
    auto fota = freshRecord();
    size_t queries = 0;
    for (auto _ : state) {
        DualGetPartitionErasedStatusTask task(kHandle);
        task.genTaskCmdList();
        queries = task.getTaskCmdList().size();
        benchmark::DoNotOptimize(queries);
    }
    state.counters["blocks"] =
        static_cast<double>(fota->mPartitionDataList.size() + fota->mPartnerPartitionDataList.size());
    state.counters["queries"] = static_cast<double>(queries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * kImageSize));
}
BENCHMARK(BM_ReadBothImagesIntoBlocksAndQueries)->Unit(benchmark::kMillisecond);

void BM_CompareBothQueries(benchmark::State& state) {
    freshRecord();
    DualGetPartitionErasedStatusTask read(kHandle);
    read.genTaskCmdList();
    size_t queries = 0;
    for (auto _ : state) {
        DualComparePartitionStorageTask task(kHandle);
        task.genTaskCmdList();
        queries = task.getTaskCmdList().size();
        benchmark::DoNotOptimize(queries);
    }
    state.counters["queries"] = static_cast<double>(queries);
}
BENCHMARK(BM_CompareBothQueries)->Unit(benchmark::kMillisecond);

// One pair planning from nothing: the peak heap above the start, in the two images' size.
void BM_PairPlanningPeakHeap(benchmark::State& state) {
    agentPath();
    partnerPath();
    int64_t peak = 0;
    for (auto _ : state) {
        freshRecord();
        heapmeter::resetPeak();
        const int64_t start = heapmeter::current();
        {
            DualGetPartitionErasedStatusTask read(kHandle);
            read.genTaskCmdList();
            DualComparePartitionStorageTask compare(kHandle);
            compare.genTaskCmdList();
            benchmark::DoNotOptimize(compare.getTaskCmdList().size());
        }
        peak = heapmeter::peak() - start;
    }
    const double both = static_cast<double>(2 * kImageSize);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_both_images"] = static_cast<double>(peak) / both;
    std::printf("planning of two %zu-byte images: peak heap %lld bytes (%.2f x both images)\n", kImageSize,
                static_cast<long long>(peak), static_cast<double>(peak) / both);
}
BENCHMARK(BM_PairPlanningPeakHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
