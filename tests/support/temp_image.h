// Image files for the firmware-update tests: written on construction under the test temp
// directory, removed on destruction.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TempImage {
public:
    // A file holding exactly these bytes.
    explicit TempImage(const std::vector<uint8_t>& bytes) : mPath(uniquePath()) {
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        if (!bytes.empty())
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file of size bytes, zero unless written (sparse where the file system allows).
    static TempImage ofSize(uint64_t size) {
        TempImage image(std::vector<uint8_t>{});
        if (size != 0) {
            std::ofstream out(image.mPath, std::ios::binary | std::ios::trunc);
            out.seekp(static_cast<std::streamoff>(size - 1));
            out.put('\0');
        }
        return image;
    }
    TempImage(TempImage&& other) noexcept : mPath(std::move(other.mPath)) { other.mPath.clear(); }
    TempImage(const TempImage&) = delete;
    TempImage& operator=(const TempImage&) = delete;
    ~TempImage() {
        if (!mPath.empty()) std::remove(mPath.c_str());
    }
    const std::string& path() const { return mPath; }

    // Bytes that differ from block to block and within a block, none of its pages all 0xFF.
    static std::vector<uint8_t> pattern(size_t size, uint8_t seed = 0) {
        std::vector<uint8_t> bytes(size);
        uint32_t x = 0x9E3779B9u ^ seed;
        for (size_t i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes[i] = static_cast<uint8_t>((x >> 24) & 0x7F);
        }
        return bytes;
    }
    // A path under the temp directory that no file holds.
    static std::string missingPath() { return uniquePath() + "-missing"; }

private:
    static std::string uniquePath() {
        static std::atomic<unsigned> counter{0};
        // Other test programs (other builds) may run the same test at the same time.
        static const unsigned run = std::random_device{}();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "image";
        for (char& c : name)
            if (c == '/') c = '_';
        return ::testing::TempDir() + "dz_" + name + "_" + std::to_string(run) + "_" + std::to_string(counter++) +
               ".bin";
    }
    std::string mPath;
};
