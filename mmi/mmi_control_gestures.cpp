/*
 * Serves the gesture read request: it logs the partner flag and queues the task that reads the
 * earbuds' records, using no parameters and refusing nothing itself.
 */
#include <vector>

#include "mmi/key_action_task.h"
#include "mmi/mmi_control.h"

// Handlers of the gesture requests.
namespace {

bool doGetGestureStatus(DazaruCommonControl& control, const ApiInfo&) {
    logMmiPartnerFlag(control);
    return queueReportingTask<GetKeyActionTask>(control);
}

}  // namespace

const std::vector<ApiHandlerRow>& mmiGestureHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_GESTURE_STATUS, "DoGetGestureStatus", "step", &doGetGestureStatus},
    };
    return rows;
}
