// Planning a single-device update of a 4 MB image: the image read into 4 KB blocks with their
// digests and its erased-status queries, then the comparison's group digests and queries.
// Reported: the time of each, and the heap the planning holds at its peak above its start,
// against the image's size (expected: about one image, the block list; the comparison hashes
// its groups block by block and holds no group buffer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/heap_meter.h"
#include "engine/fota_data.h"
#include "fota/partition_compare.h"
#include "fota/start_info_tasks.h"

namespace {

constexpr uint16_t kHandle = 0x0300;
constexpr size_t kImageSize = 4 * 1024 * 1024;

// Written once, removed when the program ends.
struct BenchImage {
    std::string path;
    ~BenchImage() { std::remove(path.c_str()); }
};

const std::string& imagePath() {
    static const BenchImage image{[] {
        const std::string p = "dz_planning_bench_image.bin";
        std::vector<char> bytes(kImageSize);
        uint32_t x = 0x2468ACE1u;
        for (char& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>(x >> 24);
        }
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }()};
    return image.path;
}

std::shared_ptr<FotaData> freshRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kHandle);
    FotaDataMap::getInstance().clearDataLists(kHandle);
    fota->mFilePath = imagePath();
    fota->mPartitionAddress = 0x00080000;
    fota->mAgentStorageType = 1;
    fota->mEraseQuerySpan = 0x80000;
    return fota;
}

void BM_ReadImageIntoBlocksAndQueries(benchmark::State& state) {
    auto fota = freshRecord();
    size_t queries = 0;
    for (auto _ : state) {
        GetPartitionErasedStatusTask task(kHandle);
        task.genTaskCmdList();
        queries = task.getTaskCmdList().size();
        benchmark::DoNotOptimize(queries);
    }
    state.counters["blocks"] = static_cast<double>(fota->mPartitionDataList.size());
    state.counters["queries"] = static_cast<double>(queries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_ReadImageIntoBlocksAndQueries)->Unit(benchmark::kMillisecond);

void BM_CompareQueries(benchmark::State& state) {
    freshRecord();
    GetPartitionErasedStatusTask read(kHandle);
    read.genTaskCmdList();
    size_t queries = 0;
    for (auto _ : state) {
        ComparePartitionStorageTask task(kHandle);
        task.genTaskCmdList();
        queries = task.getTaskCmdList().size();
        benchmark::DoNotOptimize(queries);
    }
    state.counters["queries"] = static_cast<double>(queries);
}
BENCHMARK(BM_CompareQueries)->Unit(benchmark::kMillisecond);

// One planning from nothing: the peak heap above the start, in images.
void BM_PlanningPeakHeap(benchmark::State& state) {
    imagePath();
    int64_t peak = 0;
    for (auto _ : state) {
        freshRecord();
        heapmeter::resetPeak();
        const int64_t start = heapmeter::current();
        {
            GetPartitionErasedStatusTask read(kHandle);
            read.genTaskCmdList();
            ComparePartitionStorageTask compare(kHandle);
            compare.genTaskCmdList();
            benchmark::DoNotOptimize(compare.getTaskCmdList().size());
        }
        peak = heapmeter::peak() - start;
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_image"] = static_cast<double>(peak) / static_cast<double>(kImageSize);
    std::printf("planning of a %zu-byte image: peak heap %lld bytes (%.2f x the image)\n", kImageSize,
                static_cast<long long>(peak), static_cast<double>(peak) / static_cast<double>(kImageSize));
}
BENCHMARK(BM_PlanningPeakHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
