// Coefficient generation with our library: ten bands for the four rates of the extended table.
#include <benchmark/benchmark.h>

#include <chrono>

#include "audio/peq_data.h"

namespace {

void BM_GenerateCoefficients(benchmark::State& state) {
    PeqData data(0x0100);
    data.setExtraParam("SUPPORT_LDAC", "true");
    const std::map<int32_t, double> rates = data.getSampleRates();
    PeqUiData ui;
    ui.masterGain = -2.0;
    for (int i = 0; i < 10; ++i)
        ui.bands.push_back(PeqBandParam::makeBandParam(1, 31.25f * static_cast<float>(1 << i), 20.0f * static_cast<float>(i + 1),
                                                       static_cast<float>(i % 5) - 2.0f));
    double totalUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PeqCoefMap sets = data.generateCoefficients(rates, ui);
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sets);
    }
    // Shown as "us_per_generation=<n>": microseconds of one generation.
    state.counters["us_per_generation"] = benchmark::Counter(totalUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GenerateCoefficients);

}  // namespace

BENCHMARK_MAIN();
