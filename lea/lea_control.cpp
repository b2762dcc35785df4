#include "lea/lea_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "lea/lea_broadcast.h"
#include "lea/lea_device_list_task.h"
#include "lea/lea_dongle_mode.h"
#include "lea/lea_link_type.h"
#include "lea/lea_remote_cmd.h"

namespace {

constexpr uint8_t kIndicationType = 0x5D;
constexpr size_t kIndicationHeader = 8;  // prefix, start, type, length, id, status
constexpr uint16_t kScanReportId = 0x2C91;
constexpr uint16_t kScanReportLinkTypeId = 0x2CB0;
constexpr uint16_t kConnectionLinkTypeId = 0x2CB1;
constexpr int32_t kScanResultType = 15000;
constexpr int32_t kConnectedResultType = 15002;
constexpr int32_t kDisconnectedResultType = 15003;
constexpr int32_t kStreamModeResultType = 14000;
constexpr int32_t kStreamModeRefusedType = 14001;
constexpr uint8_t kMaxStreamMode = 2;
// The connection mode in which the dongle's device list also asks the names.
constexpr int32_t kNamedListConnectionMode = 4;

DazaruLEAControl& lea(DazaruCommonControl& c) { return static_cast<DazaruLEAControl&>(c); }

std::shared_ptr<DeviceState> localOf(const DazaruCommonControl& c) { return deviceDirectory().localStateOf(c.mHandle); }

int32_t dongleLinkTypeOf(const DazaruCommonControl& c) {
    const std::shared_ptr<DeviceState> local = localOf(c);
    return local ? local->mDongleLinkMode.load() : kInitialDongleLinkType;
}

// The printable name of an API id, as the API name table gives it.
std::string apiIdText(int32_t apiId) {
    switch (apiId) {
#define DZ_LEA_API_NAME(name, id) \
    case id: return #name;
#define DZ_LEA_API_NO_NAME(id)
        DZ_API_IDS(DZ_LEA_API_NAME, DZ_LEA_API_NO_NAME)
#undef DZ_LEA_API_NAME
#undef DZ_LEA_API_NO_NAME
    default: return "NONE";
    }
}

// A record without the parameter block its handler reads is refused; nothing is queued.
bool refuseMissing(DazaruCommonControl& c, const ApiInfo& info, const char* handler, int32_t type) {
    return rejectRequest(c, handler, "parameter is missing.", type, apiIdText(info.apiId) + ": parameter is missing.");
}

// Makes a task for the control's handle, lets fill set its fields (a task may start as soon as
// it is queued), and queues it. True: the record is served.
template <class Task, class Fill>
bool queueFilled(DazaruCommonControl& c, bool report, Fill fill) {
    auto task = std::make_shared<Task>(c.mHandle);
    fill(*task);
    task->mIsReportResult = report;
    c.addTask(task);
    return true;
}

template <class Task>
bool queued(DazaruCommonControl& c, bool report = true) {
    return queueFilled<Task>(c, report, [](Task&) {});
}

template <class Task>
bool queueOne(DazaruCommonControl& c, const ApiInfo&) {
    return queued<Task>(c);
}

template <class Task>
bool linkTypeTask(DazaruCommonControl& c, uint8_t linkType, bool report) {
    return queueFilled<Task>(c, report, [&](Task& t) { t.mLinkType = linkType; });
}

// ---- stream mode ----

bool doSetStreamMode(DazaruCommonControl& c, const ApiInfo& info) {
    char input[96];
    std::snprintf(input, sizeof input, ", input = LEA_dongle_stream_mode: %f", info.param1);
    logControlLine(c, input, 1);
    const uint8_t mode = apiParamToU8(info.param1);
    if (mode > kMaxStreamMode)
        return rejectRequest(c, "DoSetLeaDongleStreamMode", " mode must be 0 ~ 2.", kStreamModeRefusedType,
                             "SetLeaDongleStreamMode: mode must be 0 ~ 2.");
    return queueReportingTask<SetLeaDongleStreamModeTask>(c, mode);
}

// ---- scan, connect, status, lists ----

template <uint8_t Scan>
bool doScan(DazaruCommonControl& c, const ApiInfo& info) {
    lea(c).mScanning = Scan == 1;
    return queueFilled<LEAScanTask>(c, true, [&](LEAScanTask& t) {
        t.mScan = Scan;
        t.mDuration = apiParamToU16(info.param1);
    });
}

// The remote device's address: the block's first 7 bytes (held: the caller checked the size).
std::vector<uint8_t> addressOf(const ApiInfo& info) {
    return std::vector<uint8_t>(info.data.begin(), info.data.begin() + kLeaAddressLength);
}

// The address handlers: the block's first 7 bytes; the result type names the refusal.
struct AddressRow {
    const char* handler;
    int32_t refusedType;
};
constexpr AddressRow kConnectRow = {"DoLEAConnect", 15002};
constexpr AddressRow kDisconnectRow = {"DoLEADisconnect", 15003};
constexpr AddressRow kStatusRow = {"DoLEAGetDeviceStatus", 15004};

template <class Task, const AddressRow& Row>
bool doWithAddress(DazaruCommonControl& c, const ApiInfo& info) {
    if (info.data.size() < kLeaAddressLength) return refuseMissing(c, info, Row.handler, Row.refusedType);
    return queueFilled<Task>(c, true, [&](Task& t) { t.mAddress = addressOf(info); });
}

bool doGetDeviceList(DazaruCommonControl& c, const ApiInfo& info) {
    linkTypeTask<LEAGetConnDeviceListTask>(c, apiParamToU8(info.param1), true);
    const std::shared_ptr<DeviceState> local = localOf(c);
    if (local && local->mConnectionMode.load() == kNamedListConnectionMode) queued<LEAGetAllDeviceNameTask>(c);
    return true;
}

bool doSetActiveDev(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<LEASwitchActiveDevTask>(c, true,
                                               [&](LEASwitchActiveDevTask& t) { t.mDeviceId = apiParamToU8(info.param1); });
}

bool doSetDevLinkType(DazaruCommonControl& c, const ApiInfo& info) {
    return linkTypeTask<LEASetLinkTypeTask>(c, apiParamToU8(info.param1), true);
}

bool doBondedByLinkType(DazaruCommonControl& c, const ApiInfo&) {
    const auto linkType = static_cast<uint8_t>(dongleLinkTypeOf(c) & 0xFF);
    queued<LEAGetLinkTypeTask>(c);
    queued<LEASetLinkTypeTask>(c);
    linkTypeTask<LEAGetAllDeviceInfoListTask>(c, linkType, true);
    queued<LEAGetAllDeviceNameTask>(c, false);
    queued<LEAGetAllDeviceChannelTask>(c);
    return true;
}

bool doBondedByDongleLinkMode(DazaruCommonControl& c, const ApiInfo&) {
    const auto mine = static_cast<uint8_t>(dongleLinkTypeOf(c) & 0xFF);
    const uint8_t other = mine == 1 ? 3 : mine == 3 ? 1 : 0;
    queued<LEAGetLinkTypeTask>(c, false);
    linkTypeTask<LEASetLinkTypeTask>(c, other, false);
    linkTypeTask<LEAGetAllDeviceInfoListTask>(c, other, false);
    linkTypeTask<LEASetLinkTypeTask>(c, mine, false);
    linkTypeTask<LEAGetAllDeviceInfoListTask>(c, mine, false);
    queued<LEAGetAllDeviceNameTask>(c, false);
    queued<LEAGetAllDeviceChannelTask>(c);
    return true;
}

bool doRemovePairedRecord(DazaruCommonControl& c, const ApiInfo& info) {
    if (info.data.size() < kLeaAddressLength + 1)
        return refuseMissing(c, info, "DoLEARemovePairedRecord", kLEARemovePairedRecordTaskRow.resultType);
    linkTypeTask<LEASetLinkTypeTask>(c, info.data[kLeaAddressLength], true);
    return queueFilled<LEARemovePairedRecordTask>(c, true,
                                                  [&](LEARemovePairedRecordTask& t) { t.mAddress = addressOf(info); });
}

bool doGetDevLinkType(DazaruCommonControl& c, const ApiInfo& info) {
    DazaruLEAControl* control = &lea(c);  // the task runs on this control, which outlives it
    return queueFilled<LEAGetLinkTypeTask>(c, true, [&](LEAGetLinkTypeTask& t) {
        if (info.param1 == 1.0)
            t.mLinkTypeCallback = [control](uint8_t linkType) { control->SetDevLinkTypeCallback(linkType); };
        else if (info.param1 == 2.0)
            t.mLinkTypeCallback = [control](uint8_t linkType) { control->SetDevLinkTypeInfoListCallback(linkType); };
    });
}

bool doSetDongleMode(DazaruCommonControl& c, const ApiInfo& info) {
    return queueFilled<SetDongleModeTask>(c, true, [&](SetDongleModeTask& t) { t.mMode = apiParamToU8(info.param1); });
}

// ---- broadcast settings ----

bool doSetBroadcastDev(DazaruCommonControl& c, const ApiInfo& info) {
    const int32_t refused = leaBroadcastRow(LeaBroadcastSetting::Device).readTask.resultType;
    if (info.data.empty() || info.data.size() < 1u + info.data[0])
        return refuseMissing(c, info, "DoSetBroadcastDev", refused);
    return queueFilled<LEASetBroadcastDevTask>(c, true, [&](LEASetBroadcastDevTask& t) {
        t.mData.assign(info.data.begin() + 1, info.data.begin() + 1 + info.data[0]);
    });
}

// A BIS setting's text: its bytes as they stand, or for the QoS the bytes its hex text names.
// Longer than the field it is refused, never cut.
struct BisRow {
    LeaBroadcastSetting setting;
    const char* handler;
    const char* what;  // the refusal's word: "name must be at most 34 bytes."
    const char* exportName;
    bool hexText;
};
constexpr BisRow kBisNameRow = {LeaBroadcastSetting::BisName, "DoSetDongleBisName", "name", "SetDongleBisName", false};
constexpr BisRow kBisQosRow = {LeaBroadcastSetting::BisQos, "DoSetDongleBisQos", "qos", "SetDongleBisQos", true};
constexpr BisRow kBisCodeRow = {LeaBroadcastSetting::BisCode, "DoSetDongleBisCode", "code", "SetDongleBisCode", false};

template <const BisRow& Row>
bool doSetBis(DazaruCommonControl& c, const ApiInfo& info) {
    const LeaBroadcastRow& setting = leaBroadcastRow(Row.setting);
    const int32_t type = setting.readTask.resultType;
    if (info.data.empty()) return refuseMissing(c, info, Row.handler, type);
    const std::string text = info.dataText();
    std::vector<uint8_t> bytes = Row.hexText ? hexStringToBytes(text) : std::vector<uint8_t>(text.begin(), text.end());
    if (bytes.size() > setting.width) {
        const std::string warning =
            std::string(Row.what) + " must be at most " + std::to_string(setting.width) + " bytes.";
        return rejectRequest(c, Row.handler, warning, type, std::string(Row.exportName) + ": " + warning);
    }
    return queueFilled<LeaBroadcastWriteTaskOf<Row.setting>>(c, true,
                                                           [&](LeaBroadcastWriteTask& t) { t.mData = std::move(bytes); });
}

}  // namespace

const std::vector<ApiHandlerRow>& leaApiHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_LEA_DONGLE_STREAM_MODE, "DoGetLeaDongleStreamMode", "step", queueOne<GetLeaDongleStreamModeTask>},
        {ApiId::SET_LEA_DONGLE_STREAM_MODE, "DoSetLeaDongleStreamMode", "step", doSetStreamMode},
        {ApiId::LEA_SCAN_START, "DoLEAScanStart", "step", doScan<1>},
        {ApiId::LEA_SCAN_STOP, "DoLEAScanStop", "step", doScan<0>},
        {ApiId::LEA_CONNECT, kConnectRow.handler, "step", doWithAddress<LEAConnectTask, kConnectRow>},
        {ApiId::LEA_DISCONNECT, kDisconnectRow.handler, "step", doWithAddress<LEADisconnectTask, kDisconnectRow>},
        {ApiId::LEA_GET_DEVICE_STATUS, kStatusRow.handler, "step", doWithAddress<LEAGetDeviceStatusTask, kStatusRow>},
        {ApiId::LEA_GET_DEVICE_LIST, "DoLEAGetDeviceList", "step", doGetDeviceList},
        {ApiId::GET_LEA_AUDIO_ACTIVE_DEV, "DoGetAudioActiveDev", "step", queueOne<LEAGetActiveDevTask>},
        {ApiId::SET_LEA_AUDIO_ACTIVE_DEV, "DoSetAudioActiveDev", "step", doSetActiveDev},
        {ApiId::SET_DEV_LINK_TYPE, "DoSetDevLinkType", "step", doSetDevLinkType},
        {ApiId::GET_LEA_BROADCAST_DEV, "DoGetBroadcastDev", "step", queueOne<LEAGetBroadcastDevTask>},
        {ApiId::SET_LEA_BROADCAST_DEV, "DoSetBroadcastDev", "step", doSetBroadcastDev},
        {ApiId::LEA_GET_ALL_DEVICE_INFO_LIST, "DoGetBondedDevListByLinkType", "step", doBondedByLinkType},
        {ApiId::LEA_REMOVE_PAIRED_RECORD, "DoLEARemovePairedRecord", "step", doRemovePairedRecord},
        {ApiId::GET_DEV_LINK_TYPE, "DoGetDevLinkType", "step", doGetDevLinkType},
        {ApiId::GET_DONGLE_MODE, "DoGetDongleMode", "step", queueOne<GetDongleModeTask>},
        {ApiId::SET_DONGLE_MODE, "DoSetDongleMode", "step", doSetDongleMode},
        {ApiId::GET_BONDED_DEV_INFO_LIST_BY_LINK_TYPE, "DoGetBondedDevListByLinkType", "step", doBondedByLinkType},
        {ApiId::GET_BONDED_DEV_INFO_LIST_BY_DONGLE_LINK_MODE, "DoGetBondedDevInfoListByDongleLinkMode", "step",
         doBondedByDongleLinkMode},
        {ApiId::GET_DONGLE_BIS_NAME, "DoGetDongleBisName", "step", queueOne<LEAGetDongleBisNameTask>},
        {ApiId::SET_DONGLE_BIS_NAME, kBisNameRow.handler, "step", doSetBis<kBisNameRow>},
        {ApiId::GET_DONGLE_BIS_QOS, "DoGetDongleBisQos", "step", queueOne<LEAGetDongleBisQosTask>},
        {ApiId::SET_DONGLE_BIS_QOS, kBisQosRow.handler, "step", doSetBis<kBisQosRow>},
        {ApiId::GET_DONGLE_BIS_CODE, "DoGetDongleBisCode", "step", queueOne<LEAGetDongleBisCodeTask>},
        {ApiId::SET_DONGLE_BIS_CODE, kBisCodeRow.handler, "step", doSetBis<kBisCodeRow>},
    };
    // clang-format on
    return rows;
}

DazaruLEAControl::DazaruLEAControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::LEA);
    mTag = "DazaruLEAControl(" + uint16ToHex(handle, false) + ")";
}

DazaruLEAControl::~DazaruLEAControl() = default;

bool DazaruLEAControl::execApi(ApiInfo info) { return runApiHandlers(*this, leaApiHandlers(), info); }

void DazaruLEAControl::deliverNotice(BaseMessage& record) {
    // A notice belongs to no API record: it ends none.
    updateResult(record, kNoApiRecord);
}

bool DazaruLEAControl::isScanNotify(const std::vector<uint8_t>& frame) {
    if (frame.size() < kIndicationHeader || frame[2] != kIndicationType) return false;
    const uint16_t id = static_cast<uint16_t>(frame[5] | frame[6] << 8);
    if (id != kScanReportId && id != kScanReportLinkTypeId) return false;
    logControlLine(*this, ", step = Get LEA scan notification from device.");
    logControlLine(*this, ", notify_recv = " + toPrefixedHex(frame));
    if (!mScanning) return true;
    BaseMessage record;
    record.type = kScanResultType;
    std::vector<uint8_t> report;
    if (id == kScanReportId) report.push_back(0x00);
    report.insert(report.end(), frame.begin() + kIndicationHeader, frame.end());
    std::memcpy(record.message, report.data(), std::min(report.size(), sizeof record.message));
    deliverNotice(record);
    return true;
}

namespace {

// Where a connection indication keeps its fields, counting the prefix byte.
struct ConnectionLayout {
    uint16_t id;
    size_t length;
    size_t state;
    size_t address;
    size_t remoteId;
    size_t status;
    bool carriesLinkType;  // at byte 8, reported with the remote id as values 1 and 2
    LeaReport source;
};
constexpr ConnectionLayout kConnectionLayouts[] = {
    {kLeaConnectCmdId, 18, 8, 9, 16, 17, false, LeaReport::Connection},
    {kConnectionLinkTypeId, 19, 9, 10, 17, 18, true, LeaReport::ConnectionLinkType},
};
constexpr size_t kStreamModeLength = 9;
constexpr size_t kStreamModeAt = 8;

}  // namespace

bool DazaruLEAControl::isNotifyFromDevice(const std::vector<uint8_t>& frame) {
    if (frame.size() < kIndicationHeader || frame[0] != (mHandle & 0xFF)) return false;
    const uint16_t id = static_cast<uint16_t>(frame[5] | frame[6] << 8);
    if (frame[2] != kIndicationType) return false;
    const auto tooShort = [&](size_t length) {
        if (frame.size() >= length) return false;
        logControlLine(*this, ", step = isNotifyFromDevice, warning = indication too short.", 0);
        return true;
    };
    BaseMessage record;
    if (id == kLeaStreamModeCmdId) {
        if (tooShort(kStreamModeLength)) return false;
        logControlLine(*this, ", step = Get LE stream mode notification.");
        record.type = kStreamModeResultType;
        record.status = EngineStatus::Notify;
        record.value1 = frame[kStreamModeAt];
        deliverNotice(record);
        return true;
    }
    for (const ConnectionLayout& layout : kConnectionLayouts) {
        if (id != layout.id) continue;
        if (tooShort(layout.length)) return false;
        LEAStatusResult status;
        status.state = frame[layout.state];
        status.address.assign(frame.begin() + static_cast<std::ptrdiff_t>(layout.address),
                              frame.begin() + static_cast<std::ptrdiff_t>(layout.address + kLeaAddressLength));
        status.remote_handle_id = frame[layout.remoteId];
        status.group_id = frame[layout.status];
        status.listed = 1;
        if (layout.carriesLinkType) {
            status.link_type = frame[8];
            record.value1 = frame[8];
            record.value2 = frame[layout.remoteId];
        }
        deviceDirectory().updateRemoteDeviceStatus(mHandle, status, layout.source);
        std::memcpy(record.message, status.address.data(), kLeaAddressLength);
        if (status.state == 1) {
            logControlLine(*this, ", step = Get LE connection notification.");
            record.type = kConnectedResultType;
        } else if (status.state == 0) {
            logControlLine(*this, ", step = Get LE disconnection notification.");
            record.type = kDisconnectedResultType;
        } else {
            return true;  // the list is updated; no state to report
        }
        record.status = EngineStatus::Notify;
        deliverNotice(record);
        return true;
    }
    return false;
}

void DazaruLEAControl::SetDevLinkTypeCallback(uint8_t linkType) {
    logControlLine(*this, ", step = SetDevLinkTypeCallback");
    deviceDirectory().setDevLinkType(mHandle, linkType);
    deviceDirectory().getLEADeviceList(mHandle);
}

void DazaruLEAControl::SetDevLinkTypeInfoListCallback(uint8_t linkType) {
    logControlLine(*this, ", step = SetDevLinkTypeInfoListCallback");
    deviceDirectory().setDevLinkType(mHandle, linkType);
    deviceDirectory().getAllDeviceInfoList(mHandle);
}
