#include "relay_fota/dual_tasks.h"

#include <cstdio>
#include <string>

#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<FotaData> recordOf(int32_t handle) {
    return FotaDataMap::getInstance().getFotaData(static_cast<uint16_t>(handle));
}

uint32_t routeOf(int32_t handle) {
    const std::shared_ptr<FotaData> fota = recordOf(handle);
    return fota ? fota->mCmdRecipient.load() : 0;
}

// Stores the pair's state words; false when the answer's record is missing.
bool storePairStates(const DazaruBaseTask& task, const VoveBaseResult* record) {
    uint32_t agent = 0, partner = 0;
    const std::shared_ptr<FotaData> fota = recordOf(task.mHandle);
    if (!fota || !pairStateWordsOf(record, agent, partner)) return false;
    fota->agentHistoryState = agent;
    fota->partnerHistoryState = partner;
    return true;
}

}  // namespace

bool pairStateWordsOf(const VoveBaseResult* record, uint32_t& agent, uint32_t& partner) {
    if (!record || record->mData.size() < 4) return false;
    agent = static_cast<uint32_t>(record->mData[0] | record->mData[1] << 8);
    partner = static_cast<uint32_t>(record->mData[2] | record->mData[3] << 8);
    return true;
}

DualWriteStateTask::DualWriteStateTask(uint16_t handle) : OneCmdTask(handle) {}

DualQueryStateTask::DualQueryStateTask(uint16_t handle) : OneCmdTask(handle) {}

DualQueryStateTask::~DualQueryStateTask() = default;

std::shared_ptr<BaseMessage> DualQueryStateTask::getResult() {
    storePairStates(*this, resultOf(mCmd));
    if (mCallback)
        mCallback();
    else
        LogSinkRegistry::log(mHandle, 0, "tag = " + mName + ", error = mCallback is not set");
    return makeResult();
}

// ---- battery ----

DualGetBatteryTask::DualGetBatteryTask(uint16_t handle) : DazaruBaseTask(handle, kDualGetBatteryTaskRow) {}

DualGetBatteryTask::~DualGetBatteryTask() = default;

std::shared_ptr<BaseMessage> DualGetBatteryTask::getResult() { return makeResult(); }

void DualGetBatteryTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<FotaData> fota = recordOf(mHandle);
    auto ask = [&](const char* name, uint8_t role) {
        auto battery = std::make_shared<VoveGetBattery>(handle);
        battery->mName = nameWithHandle(name, handle);
        battery->mRole = role;
        battery->mCmdRecipient = routeOf(mHandle);
        std::vector<uint8_t> frame;
        battery->genPacket(frame);
        mTaskCmdList.push_back(battery);
    };
    ask("GET_BATTERY", 0);
    if (fota && fota->mTargetDevice.load() == 5) ask("GET_BATTERY_CLIENT", 1);
}

// ---- versions ----

DualQueryFwVersionTask::DualQueryFwVersionTask(uint16_t handle) : DualQueryFwVersionTask(handle, kDualQueryFwVersionTaskRow) {}

DualQueryFwVersionTask::DualQueryFwVersionTask(uint16_t handle, const TaskRow& row) : DazaruBaseTask(handle, row) {}

DualQueryFwVersionTask::~DualQueryFwVersionTask() = default;

void DualQueryFwVersionTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto ask = [&](const char* name, uint8_t role) {
        auto version = std::make_shared<VoveGetAgentClientVersion>(handle);
        version->mName = nameWithHandle(name, handle);
        version->mRole = role;
        version->mCmdRecipient = routeOf(mHandle);
        std::vector<uint8_t> frame;
        version->genPacket(frame);
        mTaskCmdList.push_back(version);
        return version;
    };
    mAgentVersionCmd = ask("READ_FW_VERSION", 0);
    const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(handle);
    const uint8_t target = device ? device->mTarget.load() : 0;
    const bool partner = device && (device->gIsPartnerExisting.load() != 0 || target == 4 || target == 6);
    if (partner) mPartnerVersionCmd = ask("READ_FW_VERSION_CLIENT", 1);
}

std::shared_ptr<BaseMessage> DualQueryFwVersionTask::getResult() {
    auto record = makeResult();
    std::string text;
    if (const VoveBaseResult* agent = resultOf(mAgentVersionCmd)) text.assign(agent->mData.begin(), agent->mData.end());
    if (mPartnerVersionCmd) {
        text += ' ';
        if (const VoveBaseResult* partner = resultOf(mPartnerVersionCmd))
            text.append(partner->mData.begin(), partner->mData.end());
    }
    // As text: a zero byte ends it.
    std::snprintf(record->message, sizeof record->message, "%s", text.c_str());
    return record;
}

DualQueryReconnectInfoTask::DualQueryReconnectInfoTask(uint16_t handle)
    : DualQueryFwVersionTask(handle, kDualQueryReconnectInfoTaskRow) {}

DualQueryReconnectInfoTask::~DualQueryReconnectInfoTask() = default;

void DualQueryReconnectInfoTask::genTaskCmdList() {
    DualQueryFwVersionTask::genTaskCmdList();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    mStateCmd = std::make_shared<DualVoveQueryState>(handle);
    mStateCmd->mName = nameWithHandle("QUERY_FOTA_STATE", handle);
    mStateCmd->mCmdRecipient = routeOf(mHandle);
    std::vector<uint8_t> frame;
    mStateCmd->genPacket(frame);
    mTaskCmdList.push_back(mStateCmd);
}

std::shared_ptr<BaseMessage> DualQueryReconnectInfoTask::getResult() {
    auto record = DualQueryFwVersionTask::getResult();
    storePairStates(*this, resultOf(mStateCmd));
    if (mCallback) mCallback();
    return record;
}
