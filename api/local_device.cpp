#include "api/local_device.h"

#include <algorithm>

#include "api/remote_device.h"
#include "engine/api_scheduler.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/abstract_host.h"

namespace {

std::string addressText(const std::vector<uint8_t>& address) { return "0x" + toHexString(address); }

// What a report of each source carries beyond its address, remote id, first status byte and
// connected flag, and whether it may add a device.
struct ReportRow {
    bool linkType;
    bool secondStatus;
    bool bonded;
    bool addsDevice;
};

ReportRow reportRow(LeaReport source) {
    switch (source) {
    case LeaReport::ConnectedListEntry: return {true, true, false, true};
    case LeaReport::Connection: return {false, false, true, true};
    case LeaReport::ConnectionLinkType: return {true, false, true, true};
    case LeaReport::UnknownStatus: return {false, false, true, false};
    case LeaReport::Full: break;
    }
    return {true, true, true, true};
}

}  // namespace

DazaruLocalDevice::DazaruLocalDevice(uint16_t handle, std::shared_ptr<AbstractHost> host)
    : DazaruBaseDevice(handle, std::move(host)) {
    setTag(makeLogTag("DazaruLocalDevice", handle));
}

DazaruLocalDevice::~DazaruLocalDevice() {
    RemoteList released;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        released.swap(remote_device_list_);
    }
    released.clear();
    destroyControl();
    mApiResultCallback = nullptr;
    if (std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler()) {
        // Remote devices still holding the scheduler may not run anything on it any more.
        scheduler->mStopFlag = true;
        scheduler->clear();
    }
    adoptScheduler(apiScheduleListener(), nullptr);
    if (std::shared_ptr<AbstractHost> h = host()) h->closeBus();
    std::lock_guard<std::mutex> lock(mDeviceInfoMutex);
    mDeviceInfoList.clear();
}

int DazaruLocalDevice::open() {
    const std::shared_ptr<DazaruApiScheduler> before = apiScheduler();
    const int result = DazaruBaseDevice::open();
    const std::shared_ptr<DazaruApiScheduler> scheduler = apiScheduler();
    if (scheduler == before) return result;
    const std::shared_ptr<ApiScheduleListener> listener = apiScheduleListener();
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    for (const auto& device : remote_device_list_) device->shareScheduler(listener, scheduler);
    return result;
}

void DazaruLocalDevice::logStep(const std::string& text) const { LogSinkRegistry::logStep(mHandle, tag(), text); }

void DazaruLocalDevice::logListEntry(const DazaruRemoteDevice& device) const {
    logStep("remote_device_list_ handle=" + std::to_string(device.mRemoteStatus.remote_handle_id));
    logStep("remote_device_list_ address=" + addressText(device.mRemoteStatus.address));
}

std::shared_ptr<DazaruRemoteDevice> DazaruLocalDevice::getRemoteDevice(uint16_t handle) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    for (const auto& device : remote_device_list_)
        if (device->mRemoteStatus.remote_handle_id == handle) return device;
    return nullptr;
}

std::vector<uint8_t> DazaruLocalDevice::QueryRemoteDeviceAddress(uint16_t handle) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    logStep("QueryRemoteDeviceAddress handle=" + uint16ToHex(handle, false));
    logStep("remote_device_list_ count=" + std::to_string(remote_device_list_.size()));
    std::vector<uint8_t> result;
    for (const auto& device : remote_device_list_) {
        logListEntry(*device);
        if (device->mRemoteStatus.remote_handle_id == handle) {
            result = device->mRemoteStatus.address;
            break;
        }
    }
    logStep("query address=" + addressText(result));
    return result;
}

uint16_t DazaruLocalDevice::QueryRemoteDeviceHandle(std::vector<uint8_t> address) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    logStep("QueryRemoteDeviceHandle address=" + addressText(address));
    logStep("remote_device_list_ count=" + std::to_string(remote_device_list_.size()));
    uint16_t id = 0xFF;
    for (const auto& device : remote_device_list_) {
        logListEntry(*device);
        if (device->mRemoteStatus.address == address) {
            id = device->mRemoteStatus.remote_handle_id;
            break;
        }
    }
    const uint16_t result = static_cast<uint16_t>((mHandle & 0xFF00) | id);
    logStep("query handle=" + std::to_string(result));
    return result;
}

uint8_t DazaruLocalDevice::QueryRemoteDeviceGroupId(std::vector<uint8_t> address) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    logStep("QueryRemoteDeviceHandle address=" + addressText(address));
    logStep("remote_device_list_ count=" + std::to_string(remote_device_list_.size()));
    uint8_t result = 0xFF;
    for (const auto& device : remote_device_list_) {
        logListEntry(*device);
        if (device->mRemoteStatus.address == address) {
            result = device->mRemoteStatus.group_id;
            break;
        }
    }
    logStep("query group_id=" + std::to_string(result));
    return result;
}

bool DazaruLocalDevice::isRemoteDeviceActive(uint16_t handle) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    std::shared_ptr<DazaruRemoteDevice> device = getRemoteDevice(handle);
    return device && device->mRemoteStatus.state == 1;
}

void DazaruLocalDevice::markRemoteDeviceDisconnected(uint16_t handle) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    for (const auto& device : remote_device_list_)
        if (device->mRemoteStatus.remote_handle_id == handle) device->mRemoteStatus.state = 0;
}

std::vector<std::shared_ptr<DazaruRemoteDevice>> DazaruLocalDevice::getRemoteDeviceList() {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    return remote_device_list_;
}

std::shared_ptr<DazaruBaseDevice> DazaruLocalDevice::findRemoteDevice(uint16_t handle) const {
    return const_cast<DazaruLocalDevice*>(this)->getRemoteDevice(handle);
}

bool DazaruLocalDevice::hasRemoteDevices() const {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    return !remote_device_list_.empty();
}

std::vector<uint8_t> DazaruLocalDevice::remoteDeviceAddress(uint16_t handle) const {
    return const_cast<DazaruLocalDevice*>(this)->QueryRemoteDeviceAddress(handle);
}

void DazaruLocalDevice::reportConnectedRemoteDevice(uint8_t remoteId) {
    LEAStatusResult status;
    status.remote_handle_id = remoteId;
    status.state = 1;
    UpdateRemoteDeviceStatus(status);
}

bool DazaruLocalDevice::copyRemoteDeviceStatus(uint16_t handle, LEAStatusResult& out) {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    std::shared_ptr<DazaruRemoteDevice> device = getRemoteDevice(handle);
    if (!device) return false;
    out = device->mRemoteStatus;
    return true;
}

std::vector<LEAStatusResult> DazaruLocalDevice::copyRemoteDeviceStatusList() {
    std::lock_guard<std::recursive_mutex> lock(mListMutex);
    std::vector<LEAStatusResult> out;
    out.reserve(remote_device_list_.size());
    for (const auto& device : remote_device_list_) out.push_back(device->mRemoteStatus);
    return out;
}

void DazaruLocalDevice::UpdateRemoteDeviceStatus(LEAStatusResult& report, LeaReport source) {
    const ReportRow carries = reportRow(source);
    RemoteList released;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        logStep("UpdateRemoteDeviceStatus");
        logStep("status.remote_handle_id=" + uint16ToHex(report.remote_handle_id, false));
        logStep("status.link_type=" + std::to_string(report.link_type));
        logStep("status.address=" + addressText(report.address));
        logStep("remote_device_list_ count=" + std::to_string(remote_device_list_.size()));

        const uint8_t id = static_cast<uint8_t>(report.remote_handle_id);
        const uint16_t handle = static_cast<uint16_t>((mHandle & 0xFF00) | id);
        const bool hasId = id != 0xFF;

        auto found = std::find_if(remote_device_list_.begin(), remote_device_list_.end(),
                                  [&](const std::shared_ptr<DazaruRemoteDevice>& d) {
                                      return d->mRemoteStatus.address == report.address;
                                  });
        if (found != remote_device_list_.end()) {
            DazaruRemoteDevice& device = **found;
            if (device.mHandle != handle && hasId) {
                logStep("handle change");
                device.updateHandle(handle);
            }
            logStep("update remote device status.");
            LEAStatusResult& stored = device.mRemoteStatus;
            stored.group_id = report.group_id;
            if (carries.secondStatus) stored.group_extra = report.group_extra;
            if (hasId) stored.remote_handle_id = handle;
            stored.state = report.state;
            if (carries.linkType) stored.link_type = report.link_type;
            if (carries.bonded) stored.listed = report.listed;
            device.mConnectionMode = mConnectionMode.load();
            device.mChipCode = mChipCode.load();
            device.mProductCategory = mProductCategory.load();
        } else if (!carries.addsDevice) {
            logStep("no remote device for an address the dongle does not know");
        } else {
            if (hasId) {
                auto holder = std::find_if(remote_device_list_.begin(), remote_device_list_.end(),
                                           [&](const std::shared_ptr<DazaruRemoteDevice>& d) {
                                               return d->mRemoteStatus.remote_handle_id == handle;
                                           });
                if (holder != remote_device_list_.end()) {
                    log(", step = remove non-active L device");
                    logStep("remote_handle_id=" + uint16ToHex((*holder)->mRemoteStatus.remote_handle_id, false));
                    logStep("address=" + addressText((*holder)->mRemoteStatus.address));
                    released.push_back(std::move(*holder));
                    remote_device_list_.erase(holder);
                }
            }
            logStep("find a new remote device, address=" + addressText(report.address));
            logStep("target device=" + std::to_string(mTarget.load()));
            auto device = std::make_shared<DazaruRemoteDevice>(handle, apiScheduleListener(), apiScheduler(), host());
            device->mStatusMutex = mListMutexPtr;
            device->mRemoteStatus = report;
            device->mRemoteStatus.remote_handle_id = handle;
            device->mApiResultCallback = mApiResultCallback.load();
            device->mTarget = mTarget.load();
            device->mConnectedDeviceType = mConnectedDeviceType.load();
            device->mConnectionMode = mConnectionMode.load();
            device->mChipCode = mChipCode.load();
            device->mProductCategory = mProductCategory.load();
            std::shared_ptr<FotaData> own = FotaDataMap::getInstance().getFotaData(mHandle);
            std::shared_ptr<FotaData> theirs = FotaDataMap::getInstance().getFotaData(handle);
            if (own && theirs) theirs->mFotaMode = own->mFotaMode.load();
            remote_device_list_.push_back(std::move(device));
        }
        logStep("remote_device_list_ count=" + std::to_string(remote_device_list_.size()));
    }
    // A removed device that nobody else holds goes here, outside the list mutex.
}

void DazaruLocalDevice::removeUnlisted(RemoteList& removed, bool keepConnected) {
    auto keep = std::stable_partition(remote_device_list_.begin(), remote_device_list_.end(),
                                      [&](const std::shared_ptr<DazaruRemoteDevice>& d) {
                                          return d->mRemoteStatus.listed != 0 ||
                                                 (keepConnected && d->mRemoteStatus.state == 1);
                                      });
    std::move(keep, remote_device_list_.end(), std::back_inserter(removed));
    remote_device_list_.erase(keep, remote_device_list_.end());
}

void DazaruLocalDevice::CheckBoundedDeviceStatus(std::vector<LEAStatusResult> bonded) {
    RemoteList released;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        log(", step = CheckBoundedDeviceStatus");
        for (const auto& device : remote_device_list_)
            for (const auto& s : bonded)
                if (s.link_type == device->mRemoteStatus.link_type) device->mRemoteStatus.listed = 0;
        for (const auto& device : remote_device_list_)
            for (const auto& s : bonded)
                if (s.address == device->mRemoteStatus.address && s.link_type == device->mRemoteStatus.link_type)
                    device->mRemoteStatus.listed = 1;
        // A device the dongle holds connected is its device still, whatever its paired list says.
        removeUnlisted(released, true);
        log(", variable = remote_device_list_ count: " + std::to_string(remote_device_list_.size()));
    }
}

void DazaruLocalDevice::removeRemoteDevice(const std::vector<uint8_t>& address) {
    RemoteList released;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        auto keep = std::stable_partition(remote_device_list_.begin(), remote_device_list_.end(),
                                          [&](const std::shared_ptr<DazaruRemoteDevice>& d) {
                                              return d->mRemoteStatus.address != address;
                                          });
        std::move(keep, remote_device_list_.end(), std::back_inserter(released));
        remote_device_list_.erase(keep, remote_device_list_.end());
        log(", variable = remote_device_list_ count: " + std::to_string(remote_device_list_.size()));
    }
}

void DazaruLocalDevice::syncRemoteDeviceList(std::vector<LEAStatusResult> connected) {
    RemoteList released;
    {
        std::lock_guard<std::recursive_mutex> lock(mListMutex);
        for (const auto& device : remote_device_list_) device->mRemoteStatus.listed = 0;
        for (const auto& device : remote_device_list_)
            for (const auto& s : connected)
                if (s.address == device->mRemoteStatus.address) device->mRemoteStatus.listed = 1;
        removeUnlisted(released, false);
    }
}
