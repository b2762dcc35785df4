// The erase and page-program commands of a 4 MB image whose every block differs: the time to
// build them, their number, and the heap they hold beside the block list, against the image's
// size (goal: about one image, each page's bytes held once, in its command's frame). Reported
// apart: the frames' bytes alone, and everything held, the command objects and names with them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/heap_meter.h"
#include "engine/fota_data.h"
#include "fota/flash_write_tasks.h"

namespace {

constexpr uint16_t kHandle = 0x0301;
constexpr size_t kImageSize = 4 * 1024 * 1024;

std::shared_ptr<FotaData> imageRecord() {
    auto fota = FotaDataMap::getInstance().getFotaData(kHandle);
    if (!fota->mPartitionDataList.empty()) return fota;
    fota->mAgentStorageType = 1;
    fota->mPagesPerProgram = 2;
    std::vector<uint8_t> block(4096);
    uint32_t x = 0x13579BDFu;
    for (size_t b = 0; b < kImageSize / 4096; ++b) {
        for (auto& byte : block) {
            x = x * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(x >> 24);
        }
        const uint32_t address = 0x00080000 + static_cast<uint32_t>(b * 4096);
        fota->mPartitionDataList.emplace_back(blockKey(address), PartitionData(address, block.data(), 4096));
    }
    return fota;
}

void BM_EraseCommands(benchmark::State& state) {
    imageRecord();
    size_t commands = 0;
    for (auto _ : state) {
        DiffFlashPartitionEraseStorageTask task(kHandle);
        task.genTaskCmdList();
        commands = task.getTaskCmdList().size();
    }
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_EraseCommands)->Unit(benchmark::kMillisecond);

void BM_PageProgramCommands(benchmark::State& state) {
    imageRecord();
    size_t commands = 0;
    int64_t held = 0;
    for (auto _ : state) {
        const int64_t before = heapmeter::current();
        heapmeter::resetPeak();
        ProgramDiffFotaStorageTask task(kHandle);
        task.genTaskCmdList();
        commands = task.getTaskCmdList().size();
        held = heapmeter::current() - before;
        size_t frames = 0;
        for (const auto& p : task.getTaskCmdList()) frames += p->mRawPacket.size();
        state.counters["frames_per_image"] = static_cast<double>(frames) / static_cast<double>(kImageSize);
        state.counters["peak_per_image"] =
            static_cast<double>(heapmeter::peak() - before) / static_cast<double>(kImageSize);
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["held_per_image"] = static_cast<double>(held) / static_cast<double>(kImageSize);
    std::printf("page-program commands of a %zu-byte image: %zu commands, %lld bytes held (%.2f x the image)\n",
                kImageSize, commands, static_cast<long long>(held),
                static_cast<double>(held) / static_cast<double>(kImageSize));
}
BENCHMARK(BM_PageProgramCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
