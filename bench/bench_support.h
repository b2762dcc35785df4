// What the benchmarks that drive a control end to end share: a counter of the task results the
// control delivers, a schedule listener that ends no record, and the latency percentiles.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/api_schedule_listener.h"
#include "dazaru_result.h"

namespace benchsupport {

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t results = 0;
    int lastType = 0;
};
inline Waiter gWaiter;

// The control's API-result callback: counts task results, not the start notifications (status 9).
inline void onApiResult(Result r) {
    if (r.status != 0) return;
    {
        std::lock_guard<std::mutex> lock(gWaiter.mutex);
        ++gWaiter.results;
        gWaiter.lastType = r.type;
    }
    gWaiter.cv.notify_all();
}

inline uint64_t resultsSoFar() {
    std::lock_guard<std::mutex> lock(gWaiter.mutex);
    return gWaiter.results;
}

inline bool waitResults(uint64_t n) {
    std::unique_lock<std::mutex> lock(gWaiter.mutex);
    return gWaiter.cv.wait_for(lock, std::chrono::seconds(30), [&] { return gWaiter.results >= n; });
}

class NoRecords : public IApiScheduleListener {
public:
    void onScheduleUpdated(ApiInfo) override {}
    void onScheduleTimeout(ApiInfo) override {}
    void onScheduleComplete(const std::string&, ApiRecordId) override {}
    void onScheduleClear(const std::string&) override {}
};

// p50 and p99 of the measured microseconds as the benchmark's counters.
inline void reportPercentiles(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

}  // namespace benchsupport
