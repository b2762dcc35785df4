// Files for the tests that read images and data files: written on construction under the
// system's temporary directory, removed on destruction.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes) : path_(uniquePath()) { write(bytes); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { std::remove(path_.c_str()); }

    const std::string& path() const { return path_; }
    void write(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void remove() const { std::remove(path_.c_str()); }
    // A path that names no file.
    static std::string missingPath() { return uniquePath() + ".missing"; }

private:
    static std::string uniquePath() {
        static std::atomic<unsigned> counter{0};
        static const unsigned run = std::random_device{}();  // parallel test processes differ
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        return (dir / ("dz_kbm_" + std::to_string(run) + "_" + std::to_string(counter++) + ".bin")).string();
    }

    std::string path_;
};
