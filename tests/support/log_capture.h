#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects the library's log lines for one slot while alive.
class LogCapture {
public:
    explicit LogCapture(int slot = 0);
    ~LogCapture();
    std::vector<std::pair<int, std::string>> lines() const;
    bool contains(const std::string& fragment) const;
    size_t count(const std::string& fragment) const;
    void clear();

private:
    static void callback(int level, const char* text);
    int slot_;
};
