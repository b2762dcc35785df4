// What the two update benchmarks share: the watch on the update's reports that times the program
// phase, and the image bytes they write.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace updatebench {

struct Watch {
    std::mutex mutex;
    std::condition_variable cv;
    bool verified = false;
    bool failed = false;
    std::chrono::steady_clock::time_point programStart, programEnd;
    std::string programStartLine;  // the report that starts the program phase
};
inline Watch gWatch;

// The program phase ends at the first integrity check after it started (for a pair, the one
// after the partner's program step).
inline void onUpdate(int status, int type, const char* message) {
    const std::string text = message ? message : "";
    std::lock_guard<std::mutex> lock(gWatch.mutex);
    if (type == 0x2711 && text == gWatch.programStartLine) gWatch.programStart = std::chrono::steady_clock::now();
    if (type == 0x2711 && text == "start task CheckIntegrityTask(0x0000)" && gWatch.programEnd < gWatch.programStart)
        gWatch.programEnd = std::chrono::steady_clock::now();
    if (type == 0x271B) gWatch.verified = true;
    if (status == 2 || status == 4) gWatch.failed = true;
    gWatch.cv.notify_all();
}

inline std::vector<uint8_t> imageBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x2468ACE1u ^ seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>((x >> 24) & 0x7F);
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace updatebench
