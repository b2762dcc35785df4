#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Records kept per device handle for the life of the process: found, or made with the
// record's defaults, in creation order. The store's one mutex also guards the records' fields
// where their owners say so; it is a leaf lock: nothing calls out while holding it.
template <class Record>
class HandleRecords {
public:
    // The record of the handle; empty for 0xFFFFFFFF, which no device handle gives.
    std::shared_ptr<Record> find(uint32_t handle) {
        if (handle == 0xFFFFFFFF) return nullptr;
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& entry : mEntries)
            if (entry.first == handle) return entry.second;
        auto record = std::make_shared<Record>();
        mEntries.emplace_back(handle, record);
        return record;
    }

    std::mutex& mutex() const { return mMutex; }

private:
    mutable std::mutex mMutex;
    std::vector<std::pair<uint32_t, std::shared_ptr<Record>>> mEntries;
};
