// Planning the keyboard/mouse chip's update of a 1 MB image: the image check, then the erase
// plan and the 256-byte writes of the target area (about 1 MB of it). Reported: the time of
// each, and the commands the planning built.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/chip_write.h"
#include "keyboard_mouse/fota/ru9275_fota_data.h"

namespace {

constexpr uint16_t kHandle = 0x0400;
constexpr size_t kImageSize = 1024 * 1024;
constexpr uint32_t kArea1Flash = 0x203000;  // file offset 0x3000
constexpr uint32_t kSize1 = 0x1000;
constexpr uint32_t kArea2Flash = 0x300000;
constexpr uint32_t kSize2 = static_cast<uint32_t>(kImageSize - 0x3000 - kSize1);

void put32(std::vector<char>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// Written once, removed when the program ends.
struct BenchImage {
    std::string path;
    ~BenchImage() { std::remove(path.c_str()); }
};

const std::string& imagePath() {
    static const BenchImage image{[] {
        const std::string p = "dz_chip_planning_bench_image.bin";
        std::vector<char> bytes(kImageSize);
        uint32_t x = 0x13579BDFu;
        for (char& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>(x >> 24);
        }
        put32(bytes, 0x25E7, kArea1Flash);
        put32(bytes, 0x25F0, kArea2Flash);
        put32(bytes, 0x3000, kSize1);
        put32(bytes, 0x3000 + kSize1, kSize2);
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }()};
    return image.path;
}

std::shared_ptr<RU9275FotaData> chipRunningArea1() {
    auto record = RU9275FotaDataMap::getInstance().getRU9275FotaData(kHandle);
    RU9275ChipStatus chip;
    chip.code_area = 1;
    chip.area1_start_address = kArea1Flash - kFlashToFileOffset;
    chip.area2_start_address = kArea2Flash - kFlashToFileOffset;
    record->setStatus(chip);
    record->setBinFilePath(imagePath());
    return record;
}

void BM_CheckImage(benchmark::State& state) {
    chipRunningArea1();
    for (auto _ : state) {
        RU9275EraseTask task(kHandle);
        std::string message;
        benchmark::DoNotOptimize(task.checkBinFile(message));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_CheckImage)->Unit(benchmark::kMillisecond);

void BM_PlanWrite(benchmark::State& state) {
    auto record = chipRunningArea1();
    size_t erases = 0;
    for (auto _ : state) {
        RU9275EraseTask task(kHandle);
        task.genTaskCmdList();
        erases = task.getTaskCmdList().size();
        benchmark::DoNotOptimize(erases);
    }
    state.counters["erases"] = static_cast<double>(erases);
    state.counters["writes"] = static_cast<double>(record->programCommands().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_PlanWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
