#include "engine/common_control_api.h"

#include <functional>
#include <memory>

#include "engine/common_control.h"
#include "engine/common_queries.h"
#include "engine/connection_state.h"
#include "engine/product_category.h"
#include "fota/check_mmi_state_task.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

using Handler = void (*)(DazaruCommonControl& control, const ApiInfo& info);

struct CommonApiHandler {
    int apiId;
    const char* name;
    const char* endWord;  // "step" or "state"
    Handler run;
};

template <typename Task>
std::shared_ptr<Task> reportingTask(uint16_t handle) {
    auto task = std::make_shared<Task>(handle);
    task->mIsReportResult = true;
    return task;
}

// The control may go before a task finishes; the buffers are only cleared while it lives.
std::function<void()> clearBuffersOf(DazaruCommonControl& control) {
    std::weak_ptr<DazaruCommonControl> weak = control.weak_from_this();
    return [weak] {
        if (auto strong = weak.lock()) strong->ClearBufferCallBack();
    };
}

void doGetProductCategory(DazaruCommonControl& c, const ApiInfo&) {
    auto category = reportingTask<GetProductCategoryTask>(c.mHandle);
    auto kvfs = reportingTask<GetKvfsVersionTask>(c.mHandle);
    category->mCompletionCallback = clearBuffersOf(c);
    kvfs->mCompletionCallback = clearBuffersOf(c);
    c.addTask(category);
    c.addTask(kvfs);
    c.addSkipTask(10, kvfs);
}

void doGetDeviceType(DazaruCommonControl& c, const ApiInfo&) { c.addTask(reportingTask<GetDeviceTypeTask>(c.mHandle)); }

void doGetTwsConnectStatus(DazaruCommonControl& c, const ApiInfo&) {
    c.addTask(reportingTask<GetTwsConnectionStatusTask>(c.mHandle));
}

void doGetAgentChannel(DazaruCommonControl& c, const ApiInfo&) { c.addTask(reportingTask<GetAgentChannelTask>(c.mHandle)); }

void doCheckRemoteStatus(DazaruCommonControl& c, const ApiInfo&) {
    auto mmiState = reportingTask<CheckMmiStateTask>(c.mHandle);
    auto role = std::make_shared<GetPmxRoleTask>(c.mHandle);
    role->mUpdateRole = true;
    auto remoteCategory = reportingTask<GetRemoteProductCategoryTask>(c.mHandle);
    c.addTask(mmiState);
    c.addTask(role);
    c.addSkipTask(11, remoteCategory);
    c.addTask(remoteCategory);
}

const CommonApiHandler kHandlers[] = {
    {0, "doGetProductCategory", "step", doGetProductCategory},
    {1, "doGetDeviceType", "step", doGetDeviceType},
    {2, "doGetTwsConnectStatus", "step", doGetTwsConnectStatus},
    {3, "doGetAgentChannel", "step", doGetAgentChannel},
    {49, "doCheckRemoteStatus", "step", doCheckRemoteStatus},
};

}  // namespace

bool runCommonApiHandler(DazaruCommonControl& control, const ApiInfo& info) {
    for (const auto& h : kHandlers) {
        if (h.apiId != info.apiId) continue;
        const std::string tag = "tag = " + control.mTag;
        LogSinkRegistry::log(control.mHandle, 2, tag + ", step = " + h.name + "-begin");
        h.run(control, info);
        LogSinkRegistry::log(control.mHandle, 2, tag + ", " + h.endWord + " = " + h.name + "-end");
        return true;
    }
    return false;
}
