/*
 * Keeps the list of initialised products and answers, for the rest of the engine, which device a
 * handle or a vendor/product pair belongs to. A handle carries the entry index in its high byte
 * and a remote-device id in its low byte, so each directory call first finds the local device and
 * then either uses it or asks it for a remote one. Lookups copy a shared_ptr under the shared lock
 * and call the device after releasing it. Changes to the list take the lock alone, and entries
 * leaving it are closed and destroyed only after it is released.
 */
#include "api/sdk_manager.h"

#include "api/base_device.h"
#include "api/local_device.h"
#include "api/remote_device.h"
#include "lea/lea_control.h"
#include "libLinker/common/log_sink_registry.h"
#include "libLinker/host/general_host.h"
#include "libLinker/physical/abstract_physical.h"

namespace {

constexpr int32_t kLinkMtu = 59;
// Index 255 gives handle 0xFF00, the last that fits; index 256 would give 0x10000 and be cut to 0,
// the handle of the first entry.
constexpr size_t kMaxEntries = 256;  // the index is the high byte of a 16-bit handle

int32_t handleOf(size_t index) { return static_cast<int32_t>(index << 8); }

}  // namespace

DazaruSdkManager::DazaruSdkManager() { installDeviceDirectory(this); }

// The entries leave the list first, so a thread that looks a device up while its bus closes finds
// nothing instead of a device being torn down. The inner scope ends before the directory is
// uninstalled: the devices still held by the entries are released there, while directory calls
// still reach this object.
DazaruSdkManager::~DazaruSdkManager() {
    {
        std::vector<SdkDeviceEntry> entries = takeEntries();
        // Stop every connection's threads before anything they use is destroyed.
        for (SdkDeviceEntry& entry : entries) {
            // Free slots, and entries added without a host, have no bus to close.
            if (!entry.host) continue;
            entry.host->closeBus();
            entry.host.reset();
        }
    }
    installDeviceDirectory(nullptr);
}

// The lock ends with this function, so the destructors of the returned entries run in the caller
// without it. Destroying them here under the exclusive lock could deadlock with a device thread
// that is waiting for a lookup while it stops.
std::vector<SdkDeviceEntry> DazaruSdkManager::takeEntries() {
    std::unique_lock<std::shared_mutex> lock(mEntriesMutex);
    std::vector<SdkDeviceEntry> entries = std::move(mEntries);
    // A moved-from vector is only guaranteed to be valid, not empty; clearing it makes sure that
    // the next entry starts at index 0.
    mEntries.clear();
    return entries;
}

// The manager is built on the first call, and that installs the directory; the language makes this
// initialisation happen once even when threads race for it.
DazaruSdkManager& DazaruSdkManager::getInstance() {
    static DazaruSdkManager manager;
    return manager;
}

// Takes no lock because its callers already hold mEntriesMutex, shared or exclusive, and that
// mutex must not be locked twice by one thread.
int DazaruSdkManager::findIndex(uint16_t vid, uint16_t pid) const {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const std::shared_ptr<GeneralHost>& host = mEntries[i].host;
        if (!host) continue;
        const std::shared_ptr<LinkParam> param = host->getLinkParam();
        if (param && param->vid == vid && param->pid == pid) return static_cast<int>(i);
    }
    return -1;
}

// The exclusive lock spans both the duplicate test and the insertion, so two threads starting the
// same ids cannot both add an entry.
int32_t DazaruSdkManager::findOrCreateDevice(uint16_t vid, uint16_t pid) {
    std::unique_lock<std::shared_mutex> lock(mEntriesMutex);
    if (findIndex(vid, pid) >= 0) return -2;
    // The first slot without a host is reused before the list grows. With hosts in slots 0 and 2
    // only, index becomes 1 and the handle 0x0100; with no free slot, index ends at the list's
    // size.
    size_t index = 0;
    while (index < mEntries.size() && mEntries[index].host) ++index;
    if (index >= kMaxEntries) return -1;
    const uint16_t handle = static_cast<uint16_t>(handleOf(index));
    // Parameters, host and device are complete before the list is touched, so an exception while
    // making them leaves the entries as they were.
    auto param = std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, kLinkMtu, vid, pid);
    auto host = std::make_shared<GeneralHost>(handle, param);
    auto device = std::make_shared<DazaruLocalDevice>(handle, host);
    if (index == mEntries.size()) mEntries.emplace_back();
    mEntries[index].device = std::move(device);
    mEntries[index].host = std::move(host);
    return handleOf(index);
}

// Found handles are 0 to 0xFF00, so test for a negative result before narrowing it: -256 cut to 16
// bits is 0xFF00, the handle of index 255.
int32_t DazaruSdkManager::getHandle(uint16_t vid, uint16_t pid) const {
    if (const LookupProbe probe = mLookupProbe.load()) probe(kLookupByIds);
    std::shared_lock<std::shared_mutex> lock(mEntriesMutex);
    const int index = findIndex(vid, pid);
    return index < 0 ? -256 : handleOf(static_cast<size_t>(index));
}

std::shared_ptr<DazaruLocalDevice> DazaruSdkManager::getDeviceByIds(uint16_t vid, uint16_t pid) const {
    if (const LookupProbe probe = mLookupProbe.load()) probe(kLookupByIds);
    std::shared_lock<std::shared_mutex> lock(mEntriesMutex);
    const int index = findIndex(vid, pid);
    if (index < 0) return nullptr;
    // The cast gives an empty pointer when the entry holds another kind of device, which addEntry
    // permits. The returned pointer keeps the device alive even if its entry is removed meanwhile.
    return std::dynamic_pointer_cast<DazaruLocalDevice>(mEntries[static_cast<size_t>(index)].device);
}

// Handle 0x0200 yields the local device of entry 2, while 0x0203 yields whatever that device lists
// under 0x0203. An entry whose device is not a DazaruLocalDevice has no remote devices to offer
// here.
std::shared_ptr<DazaruBaseDevice> DazaruSdkManager::getDevice(uint16_t handle) const {
    std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle);
    if ((handle & 0xFF) == 0 || !local) return local;
    // The remote-device list has a lock of its own, taken outside the manager's.
    auto dongle = std::dynamic_pointer_cast<DazaruLocalDevice>(local);
    return dongle ? dongle->getRemoteDevice(handle) : nullptr;
}

std::shared_ptr<DazaruBaseDevice> DazaruSdkManager::getLocalDevice(uint16_t handle) const {
    if (const LookupProbe probe = mLookupProbe.load()) probe(handle);
    std::shared_lock<std::shared_mutex> lock(mEntriesMutex);
    // The low byte is dropped, so 0x0200 and 0x0203 both select entry 2.
    const size_t index = handle >> 8;
    if (index >= mEntries.size()) return nullptr;
    return mEntries[index].device;
}

int32_t DazaruSdkManager::initializeByIds(uint16_t vid, uint16_t pid) {
    // Only -1 ends the start-up; -2 means the entry exists already, and the lookup below picks it
    // up.
    if (findOrCreateDevice(vid, pid) == -1) return -1;
    std::shared_ptr<DazaruLocalDevice> device = getDeviceByIds(vid, pid);
    if (!device) return -1;
    // Log sink and device type are set before open(), so they are in place for whatever opening
    // does. The sink is filed under the entry index, not the whole handle.
    LogSinkRegistry::setSink(device->mHandle >> 8, oldApiLogCallback.load());
    device->mConnectedDeviceType = oldApiConnectedDeviceType.load();
    return device->open();
}

// Emptying the list before closing means that lookups made during the closing find no device, and
// no lock is held while close() runs. The entries are released when the function returns.
void DazaruSdkManager::closeAllDevices() {
    std::vector<SdkDeviceEntry> entries = takeEntries();
    for (SdkDeviceEntry& entry : entries)
        if (entry.host && entry.device) entry.device->close();
}

std::shared_ptr<DazaruLocalDevice> DazaruSdkManager::oldApiDevice() const {
    return getDeviceByIds(oldApiVid.load(), oldApiPid.load());
}

// Unlike findOrCreateDevice, this neither reuses free slots nor tests for duplicate ids. An entry
// added with a null host is still found by handle, but counts as a free slot there and may be
// replaced.
int32_t DazaruSdkManager::addEntry(std::shared_ptr<GeneralHost> host,
                                   std::shared_ptr<DazaruBaseDevice> device) {
    std::unique_lock<std::shared_mutex> lock(mEntriesMutex);
    if (mEntries.size() >= kMaxEntries) return -1;
    mEntries.push_back(SdkDeviceEntry{std::move(host), std::move(device)});
    return handleOf(mEntries.size() - 1);
}

// The returned entries are discarded at once, which destroys them after takeEntries has released
// the lock.
void DazaruSdkManager::removeAll() { takeEntries(); }

std::array<uint8_t, 2> DazaruSdkManager::relayDestination() const {
    const uint16_t v = mRelayDestination.load();
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}

void DazaruSdkManager::setRelayDestination(uint8_t type, uint8_t id) {
    // Type 0x01 and id 0x05 are stored as 0x0501, which relayDestination splits back into {0x01,
    // 0x05}.
    mRelayDestination.store(static_cast<uint16_t>(type | id << 8));
}

std::shared_ptr<DeviceState> DazaruSdkManager::stateOf(uint16_t handle) const { return getDevice(handle); }

std::shared_ptr<DeviceState> DazaruSdkManager::localStateOf(uint16_t handle) const { return getLocalDevice(handle); }

// The low byte of the handle is replaced by id: handle 0x0203 with id 5 asks the local device of
// entry 2 for 0x0205.
std::shared_ptr<DazaruBaseDevice> DazaruSdkManager::receivingDevice(uint16_t handle, uint8_t id) const {
    const std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle);
    return local ? local->findRemoteDevice(static_cast<uint16_t>((handle & 0xFF00) | id)) : nullptr;
}

std::shared_ptr<DeviceState> DazaruSdkManager::receiverOf(uint16_t handle, uint8_t id) const {
    return receivingDevice(handle, id);
}

bool DazaruSdkManager::hasRemoteDevices(uint16_t handle) const {
    const std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle);
    return local && local->hasRemoteDevices();
}

std::vector<uint8_t> DazaruSdkManager::remoteDeviceAddress(uint16_t handle) const {
    const std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle);
    return local ? local->remoteDeviceAddress(handle) : std::vector<uint8_t>();
}

void DazaruSdkManager::reportConnectedRemoteDevice(uint16_t handle, uint8_t remoteId) {
    if (const std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle)) local->reportConnectedRemoteDevice(remoteId);
}

void DazaruSdkManager::setStoredChannel(uint16_t handle, uint8_t channel) {
    // Passing the handle's own low byte as the id makes the search use the full handle, so the
    // value goes to a remote device and not to the local one.
    if (const std::shared_ptr<DazaruBaseDevice> remote = receivingDevice(handle, static_cast<uint8_t>(handle & 0xFF)))
        remote->setStoredChannel(channel);
}

// Empty for an unknown handle and for a device of another class; the callers below then drop the
// update or return an empty answer.
std::shared_ptr<DazaruLocalDevice> DazaruSdkManager::dongleOf(uint16_t handle) const {
    return std::dynamic_pointer_cast<DazaruLocalDevice>(getLocalDevice(handle));
}

std::vector<LEAStatusResult> DazaruSdkManager::remoteDeviceStatusList(uint16_t handle) const {
    const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle);
    return dongle ? dongle->copyRemoteDeviceStatusList() : std::vector<LEAStatusResult>();
}

void DazaruSdkManager::updateRemoteDeviceStatus(uint16_t handle, const LEAStatusResult& report, LeaReport source) {
    if (const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle)) {
        // The device gets a copy to work on, so the caller's const report stays unchanged whatever
        // is done to the argument.
        LEAStatusResult copy = report;
        dongle->UpdateRemoteDeviceStatus(copy, source);
    }
}

void DazaruSdkManager::syncRemoteDeviceList(uint16_t handle, const std::vector<LEAStatusResult>& records) {
    if (const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle)) dongle->syncRemoteDeviceList(records);
}

void DazaruSdkManager::checkBondedDeviceStatus(uint16_t handle, const std::vector<LEAStatusResult>& records) {
    if (const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle)) dongle->CheckBoundedDeviceStatus(records);
}

void DazaruSdkManager::removeRemoteDevice(uint16_t handle, const std::vector<uint8_t>& address) {
    if (const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle)) dongle->removeRemoteDevice(address);
}

void DazaruSdkManager::markRemoteDeviceDisconnected(uint16_t handle) {
    if (const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle)) dongle->markRemoteDeviceDisconnected(handle);
}

uint16_t DazaruSdkManager::remoteDeviceHandle(uint16_t handle, const std::vector<uint8_t>& address) const {
    const std::shared_ptr<DazaruLocalDevice> dongle = dongleOf(handle);
    // Without a local device the answer keeps the entry byte and sets the low byte to 0xFF, so
    // 0x0203 gives 0x02FF.
    return dongle ? dongle->QueryRemoteDeviceHandle(address) : static_cast<uint16_t>((handle & 0xFF00) | 0xFF);
}

void DazaruSdkManager::setStoredName(uint16_t handle, const std::vector<uint8_t>& name) {
    if (const std::shared_ptr<DazaruBaseDevice> remote = receivingDevice(handle, static_cast<uint8_t>(handle & 0xFF)))
        remote->setStoredName(name);
}

// Results go to the LEA control of the local device whatever the low byte says, and are dropped
// when there is no device or no control.
void DazaruSdkManager::deliverLeaResult(uint16_t handle, BaseMessage& record, ApiRecordId recordId) {
    const std::shared_ptr<DazaruBaseDevice> local = getLocalDevice(handle);
    if (!local) return;
    if (const std::shared_ptr<DazaruLEAControl> control = local->getLEAControl()) control->updateResult(record, recordId);
}

// From here on the calls go through getDevice, so a non-zero low byte addresses the remote device
// itself and not the local one that lists it.
void DazaruSdkManager::setDevLinkType(uint16_t handle, uint8_t linkType) {
    if (const std::shared_ptr<DazaruBaseDevice> device = getDevice(handle)) device->setDevLinkType(linkType);
}

void DazaruSdkManager::getLEADeviceList(uint16_t handle) {
    if (const std::shared_ptr<DazaruBaseDevice> device = getDevice(handle)) device->getLEADeviceList();
}

void DazaruSdkManager::getAllDeviceInfoList(uint16_t handle) {
    if (const std::shared_ptr<DazaruBaseDevice> device = getDevice(handle))
        device->queueApiRecord(ApiId::LEA_GET_ALL_DEVICE_INFO_LIST, ControlKind::LEA, 0, 0, {});
}

bool DazaruSdkManager::isDoingCommit(uint16_t handle) const {
    const std::shared_ptr<DazaruBaseDevice> device = getDevice(handle);
    // An unknown handle counts as not committing.
    return device && device->isDoingCommit();
}
