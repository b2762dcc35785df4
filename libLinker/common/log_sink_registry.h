#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using LogCallback = void (*)(int level, const char* text);

// Serialises every call of a host log callback, process-wide.
extern std::mutex logMutex;

// Per-local-device log callbacks; slot i serves every handle whose high byte is i.
class LogSinkRegistry {
public:
    static LogSinkRegistry& instance();

    static void setSink(int index, LogCallback callback);
    static void log(int handle, int level, const std::string& text);
    // Level 2; the line is tag immediately followed by message.
    static void logStep(int handle, const std::string& tag, const std::string& message);

    ~LogSinkRegistry();

private:
    LogSinkRegistry() = default;
    LogCallback find(int handle) const;
    std::vector<LogCallback> slots_;
};

// Upper-case hex digits, two per byte, no prefix or separator.
std::string toHexString(const std::vector<uint8_t>& bytes);
std::string toHexString(const uint8_t* data, size_t size);

// "Class(0xHHLL)".
std::string makeLogTag(const std::string& className, uint16_t handle);

// "tag = <tag>, <key> = <value>" line helpers.
std::string tagLine(const std::string& tag, const std::string& key, const std::string& value);
void logTagged(int handle, int level, const std::string& tag, const std::string& key,
               const std::string& value);
