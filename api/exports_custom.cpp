// Request exports of the host's raw channels (NV read and write, custom commands) and of the
// UC headset features, and of the device log dump.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "engine/le_bytes.h"
#include "engine/api_record.h"
#include "engine/common_control.h"

static_assert(sizeof(DzCustomNvData) == kApiCustomBlockSize && sizeof(DzCustomCommand) == kApiCustomBlockSize,
              "custom records are their blocks");
static_assert(sizeof(DzLoopbackData) == kApiLoopbackBlockSize, "the loopback record is its block");

namespace {

using exports::withDevice;

// The length field and as many data bytes as it names, never more than the record holds; the
// handler refuses a length above what the record holds.
void putData(std::vector<uint8_t>& block, size_t lengthAt, uint16_t length, const uint8_t* data) {
    le::store16(&block[lengthAt], length);
    const size_t n = std::min<size_t>(length, kApiCustomDataSize);
    std::copy(data, data + n, block.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2));
}

void queueCustom(DazaruBaseDevice& device, ApiId apiId, std::vector<uint8_t> block) {
    device.queueApiRecord(apiId, ControlKind::Common, 0, 0, std::move(block));
}

// A UC record: the values as parameters 1 and 2, no block.
void queueUc(const char* name, uint16_t handle, ApiId apiId, double param1 = 0, double param2 = 0) {
    withDevice(name, handle,
               [&](DazaruBaseDevice& d) { d.queueApiRecord(apiId, ControlKind::Common, param1, param2, {}); });
}

}  // namespace

void CustomReadNvEx(uint16_t handle, DzCustomNvData record) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = record.routeType;
        le::store16(&block[2], record.nvId);
        queueCustom(d, ApiId::UNNAMED_79, std::move(block));
    });
}

void CustomWriteNvEx(uint16_t handle, DzCustomNvData record) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = record.routeType;
        le::store16(&block[2], record.nvId);
        putData(block, 4, record.length, record.data);
        queueCustom(d, ApiId::UNNAMED_80, std::move(block));
    });
}

void SendCustomCommandEx(uint16_t handle, DzCustomCommand command) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = command.routeType;
        putData(block, 2, command.length, command.data);
        block[kApiCustomBlockSize - 2] = command.answerType;
        queueCustom(d, ApiId::UNNAMED_81, std::move(block));
    });
}

void CustomCommandReceiverStopEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) {
        if (std::shared_ptr<DazaruCommonControl> common = d.getCommonControl()) common->mCustomCmdReceiving = 0;
    });
}

// ---- UC headset features ----

void SetWearDetection(uint16_t handle, uint8_t value) {
    queueUc(__func__, handle, ApiId::SET_WEAR_DETECTION_MIC_ONOFF, value);
}
void GetWearDetection(uint16_t handle) { queueUc(__func__, handle, ApiId::GET_WEAR_DETECTION_MIC_ONOFF); }
void SetBusyLightStatus(uint16_t handle, uint8_t value) {
    queueUc(__func__, handle, ApiId::SET_BUSY_LIGHT_STATUS, value);
}
void GetBusyLightStatus(uint16_t handle) { queueUc(__func__, handle, ApiId::GET_BUSY_LIGHT_STATUS); }
void SetUcProfile(uint16_t handle, uint8_t value) { queueUc(__func__, handle, ApiId::SET_UC_PROFILE, value); }
void GetUcProfile(uint16_t handle) { queueUc(__func__, handle, ApiId::GET_UC_PROFILE); }
void GetUcAppStatus(uint16_t handle) { queueUc(__func__, handle, ApiId::GET_UC_APP_STATUS); }
void SetNotificationActivation(uint16_t handle, uint8_t sub_id, uint16_t value) {
    queueUc(__func__, handle, ApiId::SET_NOTIFICATION_ACTIVATION, sub_id, value);
}
void GetNotificationActivation(uint16_t handle, uint8_t sub_id) {
    queueUc(__func__, handle, ApiId::GET_NOTIFICATION_ACTIVATION, sub_id);
}
void GetNotificationMap(uint16_t handle, uint8_t value) {
    queueUc(__func__, handle, ApiId::GET_NOTIFICATION_MAP, value);
}
void GetTelemetryData(uint16_t handle, uint8_t telemetry_id) {
    queueUc(__func__, handle, ApiId::GET_TELEMETRY_DATA, telemetry_id);
}

void SetLoopbackData(uint16_t handle, DzLoopbackData data) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiLoopbackBlockSize, 0);
        block[0] = data.first;
        le::store16(&block[2], data.value);
        block[4] = data.last;
        d.queueApiRecord(ApiId::SET_LOOPBACK_DATA, ControlKind::Common, 0, 0, std::move(block));
    });
}

void SetVoiceGuidance(uint16_t handle, uint8_t value) {
    queueUc(__func__, handle, ApiId::SET_VOICE_GUIDANCE, value);
}
void GetVoiceGuidance(uint16_t handle) { queueUc(__func__, handle, ApiId::GET_VOICE_GUIDANCE); }
void SetAinrStatus(uint16_t handle, uint8_t value) { queueUc(__func__, handle, ApiId::SET_AINR_STATUS, value); }
void GetDisInformation(uint16_t handle, uint8_t information_type) {
    queueUc(__func__, handle, ApiId::GET_DIS_INFORMATION, information_type);
}
void GetMultiHostName(uint16_t handle) { queueUc(__func__, handle, ApiId::UNNAMED_98); }

// ---- device log dump ----

void StartLogDumpEx(uint16_t handle) {
    withDevice(__func__, handle,
               [](DazaruBaseDevice& d) { d.queueApiRecord(ApiId::START_LOG_DUMP, ControlKind::LogDump, 0, 0, {}); });
}

void TriggerLogDumpEx(uint16_t handle) {
    withDevice(__func__, handle,
               [](DazaruBaseDevice& d) { d.queueApiRecord(ApiId::TRIGGER_LOG_DUMP, ControlKind::LogDump, 0, 0, {}); });
}
