#include "engine/check_mmi_state_task.h"

#include <cstdio>

#include "engine/common_queries.h"
#include "engine/device_state.h"

CheckMmiStateTask::CheckMmiStateTask(uint16_t handle) : DazaruBaseTask(handle, kCheckMmiStateTaskRow) {}

CheckMmiStateTask::~CheckMmiStateTask() = default;

void CheckMmiStateTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    mCmd = std::make_shared<VoveGetMmiState>(handle);
    mCmd->mName = "GetMmiStateCmd(" + queries::handleText(handle) + ")";
    mCmd->mCmdRecipient = 0;  // always the local device
    mCmd->mMaxRetry = 0;
    std::vector<uint8_t> raw;
    mCmd->genPacket(raw);
    mTaskCmdList.push_back(mCmd);
}

std::shared_ptr<BaseMessage> CheckMmiStateTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const uint8_t state = queries::firstByte(queries::recordOrWarn(*this, mCmd));

    auto record = makeResult(state);
    std::snprintf(record->message, sizeof(record->message), "%s", std::to_string(state).c_str());

    int32_t connectedType = -1;
    int32_t connectionMode = 0;
    if (const auto device = queries::deviceOf(handle, mName, "getResult()")) {
        connectedType = device->mConnectedDeviceType.load();
        connectionMode = device->mConnectionMode.load();
    }
    if (state < 3 || connectedType == 0 || connectionMode == 1 || connectionMode == 4) {
        mSkipStage = 11;  // GET_REMOTE_PRODUCT_CATEGORY
    } else {
        mIsReportResult = false;  // the remote product-category query reports instead
    }
    if (mOnMmiState) mOnMmiState(state);
    return record;
}
