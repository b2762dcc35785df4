#include "tests/support/log_capture.h"

#include "libLinker/common/log_sink_registry.h"

namespace {
std::mutex gMutex;
std::vector<std::pair<int, std::string>> gLines;
}  // namespace

LogCapture::LogCapture(int slot) : slot_(slot) {
    clear();
    LogSinkRegistry::setSink(slot_, &LogCapture::callback);
}

LogCapture::~LogCapture() { LogSinkRegistry::setSink(slot_, nullptr); }

void LogCapture::callback(int level, const char* text) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(level, text ? text : "");
}

std::vector<std::pair<int, std::string>> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(gMutex);
    size_t n = 0;
    for (const auto& l : gLines)
        if (l.second.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}
