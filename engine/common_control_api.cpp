#include "engine/common_control_api.h"

#include <functional>
#include <memory>

#include "engine/check_mmi_state_task.h"
#include "engine/common_control.h"
#include "engine/common_queries.h"
#include "engine/connection_state.h"
#include "engine/product_category.h"

namespace {

// The control may go before a task finishes; the buffers are only cleared while it lives.
std::function<void()> clearBuffersOf(DazaruCommonControl& control) {
    std::weak_ptr<DazaruCommonControl> weak = control.weak_from_this();
    return [weak] {
        if (auto strong = weak.lock()) strong->ClearBufferCallBack();
    };
}

bool doGetProductCategory(DazaruCommonControl& c, const ApiInfo&) {
    auto category = reportingTask<GetProductCategoryTask>(c.mHandle);
    auto kvfs = reportingTask<GetKvfsVersionTask>(c.mHandle);
    category->mCompletionCallback = clearBuffersOf(c);
    kvfs->mCompletionCallback = clearBuffersOf(c);
    c.addTask(category);
    c.addTask(kvfs);
    c.addSkipTask(10, kvfs);
    return true;
}

bool doGetDeviceType(DazaruCommonControl& c, const ApiInfo&) { return queueReportingTask<GetDeviceTypeTask>(c); }

bool doGetTwsConnectStatus(DazaruCommonControl& c, const ApiInfo&) {
    return queueReportingTask<GetTwsConnectionStatusTask>(c);
}

bool doGetAgentChannel(DazaruCommonControl& c, const ApiInfo&) { return queueReportingTask<GetAgentChannelTask>(c); }

bool doCheckRemoteStatus(DazaruCommonControl& c, const ApiInfo&) {
    auto mmiState = reportingTask<CheckMmiStateTask>(c.mHandle);
    auto role = std::make_shared<GetPmxRoleTask>(c.mHandle);
    role->mUpdateRole = true;
    auto remoteCategory = reportingTask<GetRemoteProductCategoryTask>(c.mHandle);
    c.addTask(mmiState);
    c.addTask(role);
    c.addSkipTask(11, remoteCategory);
    c.addTask(remoteCategory);
    return true;
}

}  // namespace

const std::vector<ApiHandlerRow>& commonApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_PRODUCT_CATEGORY, "doGetProductCategory", "step", doGetProductCategory},
        {ApiId::GET_DEVICE_TYPE, "doGetDeviceType", "step", doGetDeviceType},
        {ApiId::GET_TWS_CONNECT_STATUS, "doGetTwsConnectStatus", "step", doGetTwsConnectStatus},
        {ApiId::GET_AGENT_CHANNEL, "doGetAgentChannel", "step", doGetAgentChannel},
        {ApiId::CHECK_REMOTE_STATUS, "doCheckRemoteStatus", "step", doCheckRemoteStatus},
    };
    return rows;
}
