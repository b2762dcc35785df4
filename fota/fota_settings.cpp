#include "fota/fota_settings.h"

FotaSettingsMap& FotaSettingsMap::getInstance() {
    static FotaSettingsMap instance;
    return instance;
}

void FotaSettingsMap::update(int handle, const std::function<void(FotaSettings&)>& change) {
    std::lock_guard<std::mutex> lock(mMutex);
    change(mRecords[handle]);
}

std::optional<FotaSettings> FotaSettingsMap::find(int handle) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mRecords.find(handle);
    if (it == mRecords.end()) return std::nullopt;
    return it->second;
}

std::optional<FotaSettings> FotaSettingsMap::startCopy(int handle, uint32_t target) const {
    std::optional<FotaSettings> copy = find(handle);
    if (copy) copy->mTargetDevice = target;
    return copy;
}

void FotaSettingsMap::updateOlder(const std::function<void(FotaSettings&)>& change) {
    std::lock_guard<std::mutex> lock(mMutex);
    change(mOlder);
}

FotaSettings FotaSettingsMap::older() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOlder;
}
