#include "engine/connection_state.h"

#include <algorithm>

#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "libLinker/common/log_sink_registry.h"

using queries::handleText;

namespace {

constexpr uint8_t kNotConnected = 0xFF;

std::shared_ptr<VoveBaseResult> makeByteRecord(uint8_t value) {
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.push_back(value);
    return record;
}

std::shared_ptr<VoveLEACheckDeviceStatus> makeLeProbe(uint16_t handle, const std::string& tag) {
    auto probe = std::make_shared<VoveLEACheckDeviceStatus>(handle);
    probe->mCmdRecipient = 0;
    probe->mMaxRetry = 1;
    if (queries::localDeviceOf(handle, tag, "genTaskCmdList()"))
        probe->mAddress = deviceDirectory().remoteDeviceAddress(handle);
    std::vector<uint8_t> raw;
    probe->genPacket(raw);
    return probe;
}

std::shared_ptr<GetAvaDstCmd> makeDestinationQuery(uint16_t handle, uint32_t recipient) {
    auto query = std::make_shared<GetAvaDstCmd>(handle);
    query->mName = "GET_TWS_CONNECT_STATUS(" + handleText(handle) + ")";
    query->mCmdRecipient = recipient;
    std::vector<uint8_t> raw;
    query->genRawVovePacket(raw);
    return query;
}

// Reads the destination list: the first (type, id) entry of type 0x05 is the partner and
// becomes the relay destination. Sets the partner flag and builds the 1009 record.
std::shared_ptr<BaseMessage> partnerResult(DazaruBaseTask& task) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    const auto record = queries::recordOf(task, "GET_TWS_CONNECT_STATUS(" + handleText(handle) + ")");
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>& data = record ? record->mData : kNone;
    int found = 0;
    // A lone last byte has no id and is no entry.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        if (data[i] != 0x05) continue;
        deviceDirectory().setRelayDestination(data[i], data[i + 1]);
        found = 1;
        break;
    }
    LogSinkRegistry::logStep(handle, task.mName, "_isPartnerExisting=" + std::to_string(found));
    if (const auto device = queries::deviceOf(handle, task.mName, "getResult()"))
        device->gIsPartnerExisting = static_cast<uint8_t>(found);
    return queries::makeRecord(1009, found);
}

}  // namespace

VoveCheckConnState::VoveCheckConnState(uint16_t handle) : BaseFotaVovePacket(handle) {
    mName = "VoveCheckConnState(" + handleText(handle) + ")";
    mVoveCmdId = 0x2C80;
    mMinRespLength = 7;
    mNoStatusByte = true;
    mTimeout = 9000;
}

bool VoveCheckConnState::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    addResult(makeByteRecord(mPureResp[6]));  // present: the minimum length is 7
    return true;
}

VoveLEACheckDeviceStatus::VoveLEACheckDeviceStatus(uint16_t handle) : BaseVovePacket(handle) {
    mName = "VoveLEACheckDeviceStatus(" + handleText(handle) + ")";
    mVoveCmdId = 0x2C93;
}

void VoveLEACheckDeviceStatus::genPacket(std::vector<uint8_t>& out) {
    mPayload = mAddress;
    genRawVovePacket(out);
}

bool VoveLEACheckDeviceStatus::respParser(const std::vector<uint8_t>& frame) {
    // Cleared first, so that a frame turned away before its pure answer leaves nothing to judge.
    mPureResp.clear();
    if (BaseVovePacket::respParser(frame)) return true;
    // Only the status verdict is ours: the answer must be this command's, complete, of the
    // expected type and id, and rejected for its status byte alone.
    const size_t needed = std::max<size_t>({mMinRespLength, size_t{mStatusIndex} + 1, 6});
    if (mPureResp.size() < needed) return false;  // short answers keep the base's code 34
    if (mPureResp[1] != mRespType) return false;
    if (static_cast<uint16_t>(mPureResp[4] | mPureResp[5] << 8) != mVoveCmdId) return false;
    const uint8_t status = mPureResp[mStatusIndex];
    if (status == 0) return false;  // the base turned it away for another reason
    if (status == kNotConnected) {
        LogSinkRegistry::log(mHandle, 0, "tag = " + mName + ", step = respParser(), message = remote device not connected");
        mResultCode = 37;
        return false;
    }
    // Any other status means the remote device is there.
    mCmdStatus = true;
    return true;
}

GetTwsConnectionStatusTask::GetTwsConnectionStatusTask(uint16_t handle) : DazaruBaseTask(handle, 20) {
    mName = "GetTwsConnectionStatusTask(" + handleText(handle) + ")";
}

void GetTwsConnectionStatusTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()");
    const int32_t connectedType = device ? device->mConnectedDeviceType.load() : 0;
    const uint8_t target = device ? device->mTarget.load() : 0;
    if (connectedType == 2) {
        auto probe = std::make_shared<VoveCheckConnState>(handle);
        probe->mName = "GetMmiStateCmd(" + handleText(handle) + ")";
        probe->mCmdRecipient = 0;
        std::vector<uint8_t> raw;
        probe->genRawVovePacket(raw);
        mTaskCmdList.push_back(probe);
    }
    LogSinkRegistry::logStep(handle, mName, "targetDevice=" + std::to_string(target));
    const uint32_t recipient = target == 9 ? 9 : (connectedType != 0 ? 1 : 0);
    mTaskCmdList.push_back(makeDestinationQuery(handle, recipient));
}

std::shared_ptr<BaseMessage> GetTwsConnectionStatusTask::getResult() {
    auto result = partnerResult(*this);
    if (mConnStateCallback) {
        const auto probe = queries::recordOf(*this, "GetMmiStateCmd(" + handleText(static_cast<uint16_t>(mHandle)) + ")");
        // Without the probe's state there is nothing to tell.
        if (probe && !probe->mData.empty()) mConnStateCallback(probe->mData[0]);
    }
    return result;
}

GetLEATwsConnectionStatusTask::GetLEATwsConnectionStatusTask(uint16_t handle) : DazaruBaseTask(handle, 20) {
    mName = "GetLEATwsConnectionStatusTask(" + handleText(handle) + ")";
}

void GetLEATwsConnectionStatusTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()");
    const int32_t connectedType = device ? device->mConnectedDeviceType.load() : 0;
    if (connectedType == 2) mTaskCmdList.push_back(makeLeProbe(handle, mName));
    mTaskCmdList.push_back(makeDestinationQuery(handle, connectedType != 0 ? 1 : 0));
}

std::shared_ptr<BaseMessage> GetLEATwsConnectionStatusTask::getResult() { return partnerResult(*this); }

GetLEAConnectionStatusTask::GetLEAConnectionStatusTask(uint16_t handle) : DazaruBaseTask(handle, 83) {
    mName = "GetLEAConnectionStatusTask(" + handleText(handle) + ")";
}

void GetLEAConnectionStatusTask::genTaskCmdList() {
    mTaskCmdList.push_back(makeLeProbe(static_cast<uint16_t>(mHandle), mName));
}

std::shared_ptr<BaseMessage> GetLEAConnectionStatusTask::getResult() { return std::make_shared<BaseMessage>(); }
