/*
 * Routes log lines to host callbacks, with one slot per high handle byte, and builds the text of
 * those lines. The static entry points share one instance and hold logMutex from the slot lookup
 * until the callback has returned, so a callback must not log or call setSink on the same thread:
 * the mutex is not recursive. The formatting helpers share no state and take no lock.
 */
#include "libLinker/common/log_sink_registry.h"

#include <cstdio>

std::mutex logMutex;

LogSinkRegistry& LogSinkRegistry::instance() {
    // Never destroyed: objects torn down at process exit may still log.
    static LogSinkRegistry* registry = new LogSinkRegistry;
    return *registry;
}

LogSinkRegistry::~LogSinkRegistry() {
    std::lock_guard<std::mutex> lock(logMutex);
    slots_.clear();
}

// A null callback silences its slot; a negative index is ignored. Setting slot 3 in an empty table
// grows it to 4 entries, the others null.
void LogSinkRegistry::setSink(int index, LogCallback callback) {
    if (index < 0) return;
    LogSinkRegistry& r = instance();
    std::lock_guard<std::mutex> lock(logMutex);
    const size_t i = static_cast<size_t>(index);
    if (i >= r.slots_.size()) r.slots_.resize(i + 1, nullptr);
    r.slots_[i] = callback;
}

LogCallback LogSinkRegistry::find(int handle) const {
    // Bits 8 to 15 pick the slot: 0x0280 gives 2. The caller holds logMutex.
    const size_t index = static_cast<size_t>((handle & 0xFFFF) >> 8);
    return index < slots_.size() ? slots_[index] : nullptr;
}

void LogSinkRegistry::log(int handle, int level, const std::string& text) {
    LogSinkRegistry& r = instance();
    std::lock_guard<std::mutex> lock(logMutex);
    if (LogCallback cb = r.find(handle)) cb(level, text.c_str());
}

void LogSinkRegistry::logStep(int handle, const std::string& tag, const std::string& message) {
    LogSinkRegistry& r = instance();
    std::lock_guard<std::mutex> lock(logMutex);
    if (LogCallback cb = r.find(handle)) {
        const std::string line = tag + message;
        cb(2, line.c_str());
    }
}

std::string toHexString(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.resize(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High nibble first: 0x3C becomes "3C".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}

std::string toHexString(const std::vector<uint8_t>& bytes) { return toHexString(bytes.data(), bytes.size()); }

std::string makeLogTag(const std::string& className, uint16_t handle) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "(0x%04X)", handle);
    return className + buf;
}

std::string tagLine(const std::string& tag, const std::string& key, const std::string& value) {
    return "tag = " + tag + ", " + key + " = " + value;
}

void logTagged(int handle, int level, const std::string& tag, const std::string& key, const std::string& value) {
    LogSinkRegistry::log(handle, level, tagLine(tag, key, value));
}
