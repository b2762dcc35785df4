#include "fota/check_mmi_state_task.h"

#include <cstdio>

#include "engine/common_queries.h"
#include "engine/device_state.h"
#include "fota/vove_get_mmi_state.h"

CheckMmiStateTask::CheckMmiStateTask(uint16_t handle) : DazaruBaseTask(handle, 49) {
    mName = "CheckMmiStateTask(" + queries::handleText(handle) + ")";
}

CheckMmiStateTask::~CheckMmiStateTask() = default;

void CheckMmiStateTask::genTaskCmdList() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    auto packet = std::make_shared<VoveGetMmiState>(handle);
    packet->mName = "GetMmiStateCmd(" + queries::handleText(handle) + ")";
    packet->mCmdRecipient = 0;  // always the local device
    packet->mMaxRetry = 0;
    std::vector<uint8_t> raw;
    packet->genRawVovePacket(raw);
    mTaskCmdList.push_back(packet);
}

std::shared_ptr<BaseMessage> CheckMmiStateTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const auto stored = queries::recordOf(*this, "GetMmiStateCmd(" + queries::handleText(handle) + ")");
    const uint8_t state = stored && !stored->mData.empty() ? stored->mData[0] : 0;

    auto record = queries::makeRecord(0x138A, state);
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
