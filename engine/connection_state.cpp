#include "engine/connection_state.h"

#include <algorithm>

#include "engine/answer_reader.h"
#include "engine/codes.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "libLinker/common/log_sink_registry.h"

using queries::handleText;

namespace {

constexpr uint8_t kNotConnected = 0xFF;

// The name of the connection-state probe, the record's key.
std::string probeName(uint16_t handle) { return "GetMmiStateCmd(" + handleText(handle) + ")"; }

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

// Reads the destination list: the first (type, id) entry of type 0x05 is the partner and
// becomes the relay destination. Sets the partner flag and builds the 1009 record.
std::shared_ptr<BaseMessage> partnerResult(DazaruBaseTask& task, const std::shared_ptr<GetAvaDstCmd>& query) {
    const uint16_t handle = static_cast<uint16_t>(task.mHandle);
    const VoveBaseResult* record = queries::recordOrWarn(task, query);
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
    return task.makeResult(found);
}

}  // namespace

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
    // expected type and id, and rejected for its status byte alone. A frame turned away before
    // its pure answer keeps its code; a short answer has code 34 from the base already.
    if (mPureResp.empty()) return false;
    AnswerReader answer(*this);
    uint8_t type = 0;
    uint16_t id = 0;
    uint8_t status = 0;
    if (!answer.holds(std::max<uint64_t>({mMinRespLength, uint64_t{mStatusIndex} + 1, 6})) || !answer.u8(1, type) ||
        !answer.u16le(4, id) || !answer.u8(mStatusIndex, status))
        return false;
    if (type != mRespType || id != mVoveCmdId) return false;
    if (status == 0) return false;  // the base turned it away for another reason
    if (status == kNotConnected) {
        LogSinkRegistry::log(mHandle, 0, "tag = " + mName + ", step = respParser(), message = remote device not connected");
        mResultCode = ResultCode::RemoteNotConnected;
        return false;
    }
    // Any other status means the remote device is there.
    mCmdStatus = true;
    return true;
}

GetTwsConnectionStatusTask::GetTwsConnectionStatusTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetTwsConnectionStatusTaskRow) {}

void GetTwsConnectionStatusTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()");
    const int32_t connectedType = device ? device->mConnectedDeviceType.load() : 0;
    const uint8_t target = device ? device->mTarget.load() : 0;
    if (connectedType == 2) {
        mProbe = std::make_shared<VoveCheckConnState>(handle);
        mProbe->mName = probeName(handle);
        mProbe->mCmdRecipient = 0;
        std::vector<uint8_t> raw;
        mProbe->genPacket(raw);
        mTaskCmdList.push_back(mProbe);
    }
    LogSinkRegistry::logStep(handle, mName, "targetDevice=" + std::to_string(target));
    const uint32_t recipient = target == 9 ? 9 : (connectedType != 0 ? 1 : 0);
    mQuery = queries::destinationQuery(handle, recipient);
    mTaskCmdList.push_back(mQuery);
}

std::shared_ptr<BaseMessage> GetTwsConnectionStatusTask::getResult() {
    auto result = partnerResult(*this, mQuery);
    if (mConnStateCallback) {
        const VoveBaseResult* probe = mProbe ? queries::recordOrWarn(*this, mProbe)
                                             : queries::warnNoRecord(*this, probeName(static_cast<uint16_t>(mHandle)));
        // Without the probe's state there is nothing to tell.
        if (probe && !probe->mData.empty()) mConnStateCallback(probe->mData[0]);
    }
    return result;
}

GetLEATwsConnectionStatusTask::GetLEATwsConnectionStatusTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetLEATwsConnectionStatusTaskRow) {}

void GetLEATwsConnectionStatusTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto device = queries::deviceOf(handle, mName, "genTaskCmdList()");
    const int32_t connectedType = device ? device->mConnectedDeviceType.load() : 0;
    if (connectedType == 2) mTaskCmdList.push_back(makeLeProbe(handle, mName));
    mQuery = queries::destinationQuery(handle, connectedType != 0 ? 1 : 0);
    mTaskCmdList.push_back(mQuery);
}

std::shared_ptr<BaseMessage> GetLEATwsConnectionStatusTask::getResult() { return partnerResult(*this, mQuery); }

GetLEAConnectionStatusTask::GetLEAConnectionStatusTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetLEAConnectionStatusTaskRow) {}

void GetLEAConnectionStatusTask::genTaskCmdList() {
    mTaskCmdList.push_back(makeLeProbe(static_cast<uint16_t>(mHandle), mName));
}

std::shared_ptr<BaseMessage> GetLEAConnectionStatusTask::getResult() { return std::make_shared<BaseMessage>(); }
