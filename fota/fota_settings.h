#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The settings of one firmware update as the host application gave them. The device hands
// each update its own copy.
struct FotaSettings {
    int32_t mBatteryLevelThrd = 50;   // lowest battery level in percent at which the update may run
    uint32_t mTargetDevice = 0;       // the device's target, written on the copy that starts an update
    std::string mAgentFilepath;       // image of the single device or of the agent earbud
    std::string mPartnerFilepath;     // image of the partner earbud
    std::string mDeviceFilepath;      // image of the keyboard/mouse chip
    uint8_t mDeviceFlag = 0;          // read only by the keyboard/mouse chip update
};

// The process-wide settings stores: one record for the older exports, one record per handle
// for the others, created with the defaults when a setter first names the handle and never
// removed. Host threads setting two devices at once would race on a bare map: one lock
// guards both stores, and records only go in and out as copies.
class FotaSettingsMap {
public:
    static FotaSettingsMap& getInstance();

    // Changes the handle's record, made with the defaults first when there is none.
    void update(int handle, const std::function<void(FotaSettings&)>& change);
    // A copy of the handle's record; none when no setter has named the handle.
    std::optional<FotaSettings> find(int handle) const;
    // The copy an update of the handle starts with: the record with the device's target;
    // none when no setter has named the handle. The record itself keeps its own target.
    std::optional<FotaSettings> startCopy(int handle, uint32_t target) const;

    // The older exports' record.
    void updateOlder(const std::function<void(FotaSettings&)>& change);
    FotaSettings older() const;

    FotaSettingsMap(const FotaSettingsMap&) = delete;
    FotaSettingsMap& operator=(const FotaSettingsMap&) = delete;

private:
    FotaSettingsMap() = default;

    mutable std::mutex mMutex;
    std::map<int, FotaSettings> mRecords;
    FotaSettings mOlder;
};
