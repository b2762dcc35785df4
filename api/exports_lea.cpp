// Request exports through which a host drives an LE Audio dongle and the remote devices behind
// it, and the keyboard/mouse lists asked through a dongle.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "engine/api_record.h"

static_assert(sizeof(DzBroadcastDevice) == 1025, "the broadcast record is its block");

namespace {

using exports::withDevice;

constexpr size_t kAddressLength = 7;
constexpr size_t kAddressBlockSize = 8;
// The connection mode in which connects select the link type first and lists ask it first.
constexpr uint8_t kLinkTypeConnectionMode = 4;
constexpr uint8_t kNoGroupId = 0xFF;

void queueLea(DazaruBaseDevice& device, ApiId apiId, double param1 = 0, std::vector<uint8_t> block = {}) {
    device.queueApiRecord(apiId, ControlKind::LEA, param1, 0, std::move(block));
}

// A record without parameters, queued on the handle's device.
void queueLea(const char* name, uint16_t handle, ApiId apiId, double param1 = 0) {
    withDevice(name, handle, [&](DazaruBaseDevice& d) { queueLea(d, apiId, param1); });
}

// The address bytes and, only where asked for, the link type in byte 7.
std::vector<uint8_t> addressBlock(const DzRemoteDeviceAddress& address, bool withLinkType) {
    std::vector<uint8_t> block(address.address, address.address + kAddressLength);
    block.push_back(withLinkType ? address.link_type : 0);
    return block;
}

bool inLinkTypeConnectionMode(const DazaruBaseDevice& device) {
    return (device.mConnectionMode.load() & 0xFF) == kLinkTypeConnectionMode;
}

// The connection mode 4 step of a connect or disconnect: the record's link type selected first.
void selectLinkTypeFirst(DazaruBaseDevice& device, const DzRemoteDeviceAddress& address) {
    if (inLinkTypeConnectionMode(device)) device.setDevLinkType(address.link_type);
}

// A BIS text through its request method; a null text has nothing to send.
template <class Request>
void setBisText(const char* name, uint16_t handle, const char* text, Request request) {
    withDevice(name, handle, [&](DazaruBaseDevice& d) {
        if (text == nullptr) {
            LogSinkRegistry::log(handle, 0, std::string("tag = DazaruSDK, step = ") + name + ", warning = text is null");
            return;
        }
        // Only the first 511 characters travel; reading further is not needed.
        request(d, std::string(text, strnlen(text, kApiTextMaxChars)));
    });
}

}  // namespace

void GetLeaDongleStreamModeEx(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_LEA_DONGLE_STREAM_MODE); }

void SetLeaDongleStreamModeEx(uint16_t handle, uint8_t LEA_dongle_stream_mode) {
    queueLea(__func__, handle, ApiId::SET_LEA_DONGLE_STREAM_MODE, LEA_dongle_stream_mode);
}

void ScanRemoteDevice(uint16_t handle, uint16_t scan_value) {
    queueLea(__func__, handle, ApiId::LEA_SCAN_START, scan_value);
}

void StopScanRemoteDevice(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) { d.stopScanRemoteDevice(); });
}

void ConnectRemoteDevice(uint16_t handle, DzRemoteDeviceAddress address) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        // A scan in progress is stopped before the connection.
        d.stopScanRemoteDevice();
        selectLinkTypeFirst(d, address);
        queueLea(d, ApiId::LEA_CONNECT, 0, addressBlock(address, false));
    });
}

void DisconnectRemoteDevice(uint16_t handle, DzRemoteDeviceAddress address) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        selectLinkTypeFirst(d, address);
        queueLea(d, ApiId::LEA_DISCONNECT, 0, addressBlock(address, false));
    });
}

void QueryRemoteDeviceStatus(uint16_t handle, DzRemoteDeviceAddress address) {
    withDevice(__func__, handle,
               [&](DazaruBaseDevice& d) { queueLea(d, ApiId::LEA_GET_DEVICE_STATUS, 0, addressBlock(address, false)); });
}

void QueryRemoteDeviceList(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) {
        if (inLinkTypeConnectionMode(d))
            queueLea(d, ApiId::GET_DEV_LINK_TYPE, 1.0);
        else
            d.getLEADeviceList();
    });
}

void RemovePairedRecord(uint16_t handle, DzRemoteDeviceAddress address) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        queueLea(d, ApiId::LEA_REMOVE_PAIRED_RECORD, 0, addressBlock(address, true));
    });
}

void GetAudioActiveDevice(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_LEA_AUDIO_ACTIVE_DEV); }

void SetAudioActiveDevice(uint16_t handle, DzRemoteDeviceAddress address) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        // A remote device's handle looks in its dongle's list.
        auto dongle = std::dynamic_pointer_cast<DazaruLocalDevice>(DazaruSdkManager::getInstance().getLocalDevice(handle));
        const uint8_t groupId = dongle ? dongle->QueryRemoteDeviceGroupId(std::vector<uint8_t>(
                                             address.address, address.address + kAddressLength))
                                       : kNoGroupId;
        queueLea(d, ApiId::SET_LEA_AUDIO_ACTIVE_DEV, groupId);
    });
}

void SetDevLinkType(uint16_t handle, uint8_t link_type) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) { d.setDevLinkType(link_type); });
}

void GetLEABroadcastDevice(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_LEA_BROADCAST_DEV); }

void SetLEABroadcastDevice(uint16_t handle, DzBroadcastDevice device) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(sizeof device, 0);
        block[0] = device.length;
        std::copy(device.data, device.data + device.length, block.begin() + 1);
        queueLea(d, ApiId::SET_LEA_BROADCAST_DEV, 0, std::move(block));
    });
}

void QueryRemoteAllDeviceInfoList(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) {
        queueLea(d, d.mIsDongleLinkMode.load() == 0 ? ApiId::GET_BONDED_DEV_INFO_LIST_BY_LINK_TYPE
                                                    : ApiId::GET_BONDED_DEV_INFO_LIST_BY_DONGLE_LINK_MODE);
    });
}

void GetDongleMode(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_DONGLE_MODE); }

void SetDongleMode(uint16_t handle, uint8_t mode) { queueLea(__func__, handle, ApiId::SET_DONGLE_MODE, mode); }

void GetDongleBisName(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_DONGLE_BIS_NAME); }
void GetDongleBisQos(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_DONGLE_BIS_QOS); }
void GetDongleBisCode(uint16_t handle) { queueLea(__func__, handle, ApiId::GET_DONGLE_BIS_CODE); }

void SetDongleBisName(uint16_t handle, const char* name) {
    setBisText(__func__, handle, name, [](DazaruBaseDevice& d, std::string text) { d.setDongleBisName(std::move(text)); });
}
void SetDongleBisQos(uint16_t handle, const char* qos) {
    setBisText(__func__, handle, qos, [](DazaruBaseDevice& d, std::string text) { d.setDongleBisQos(std::move(text)); });
}
void SetDongleBisCode(uint16_t handle, const char* code) {
    setBisText(__func__, handle, code, [](DazaruBaseDevice& d, std::string text) { d.setDongleBisCode(std::move(text)); });
}

// ---- keyboard/mouse lists through a dongle ----

void QueryRemoteDeviceListLinkType(uint16_t handle, uint8_t link_type) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        d.queueApiRecord(ApiId::RU9275_GET_DEV_LIST_LINK_TYPE, ControlKind::RU9275, link_type, 0, {});
    });
}

void QueryRemoteDeviceList3IN1(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) {
        d.queueApiRecord(ApiId::RU9275_GET_DEV_LIST_LINK_TYPE_3IN1, ControlKind::RU9275, 0, 0, {});
    });
}
