#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "mmi/key_action_task.h"
#include "mmi/mmi_control.h"
#include "mmi/mmi_task.h"

// Handlers of the gesture requests.
namespace {

bool doGetGestureStatus(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetKeyActionTask>(control);
}

// Under the control's lock throughout, so that no key-action answer changes the lists between
// the read of the previous settings and the write of the merged ones.
bool doSetGestureStatus(DazaruCommonControl& control, const ApiInfo& info) {
    std::lock_guard<std::recursive_mutex> lock(control.taskMutex());
    const int32_t type = kSetKeyActionTaskRow.resultType;
    if (info.data.size() != kApiGestureSettingsBlockSize) {
        return rejectRequest(control, "DoSetGestureStatus", "settings are missing.", type,
                             "SetGestureInfo: settings are missing.");
    }
    uint32_t record[kGestureRecordWords];
    std::memcpy(record, info.data.data(), sizeof record);
    const KeyActionList fresh = gestureRecordToKeyActionList(record);
    const std::shared_ptr<KeyActionData> data = KeyActionDataMap::getInstance().getKeyActionData(control.mHandle);
    const KeyActionList previous = data ? data->keyActionList() : KeyActionList{};
    logControlLine(control, ", input = gesture_setting: " + keyActionListToString(fresh), 1);
    logControlLine(control, ", variable = previous_gesture_setting: " + keyActionListToString(previous));

    const MmiDeviceFields fields = readMmiDeviceFields(control.mHandle);
    if (fields.partnerExisting == 0 && !keyActionsOnAgentSide(fresh, fields.agentChannel)) {
        return rejectRequest(control, "DoSetGestureStatus", "SetGestureInfo to partner but partner does not exist.",
                             type, "SetGestureInfo to partner, but partner does not exist.");
    }
    const KeyActionList merged = mergeKeyActionLists(fresh, previous);
    logControlLine(control, ", variable = to set_gesture_setting: " + keyActionListToString(merged));
    logControlLine(control, ", variable = gIsPartnerExisting: " + std::to_string(fields.partnerExisting));
    if (data) data->setListToSet(merged);
    return queueReportingTask<SetKeyActionTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiGestureHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_GESTURE_STATUS, "DoGetGestureStatus", "step", &doGetGestureStatus},
        {ApiId::SET_GESTURE_STATUS, "DoSetGestureStatus", "step", &doSetGestureStatus},
    };
    return rows;
}
