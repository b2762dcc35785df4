// The tables that declare the operations agree with each other: what a request method queues
// reaches a control that has a handler for it, and every handler can be reached.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/api_info.h"
#include "api/base_device.h"
#include "audio/dsp_control.h"
#include "audio/peq_control.h"
#include "engine/common_control_api.h"
#include "keyboard_mouse/ru9275_control.h"
#include "mmi/mmi_control.h"
#include "mmi/module_setting_cmd.h"

namespace {

// Ids that a request method queues before the control serving them has its handler; each
// row leaves this list with the issue that brings its handler.
const std::map<ApiId, const char*> kUnservedUntilTheirIssue = {
    {ApiId::LEA_SCAN_STOP, "LE Audio"},
    {ApiId::LEA_GET_DEVICE_LIST, "LE Audio"},
    {ApiId::SET_DEV_LINK_TYPE, "LE Audio"},
    {ApiId::SET_DONGLE_BIS_NAME, "LE Audio"},
    {ApiId::SET_DONGLE_BIS_QOS, "LE Audio"},
    {ApiId::SET_DONGLE_BIS_CODE, "LE Audio"},
};

// The handler rows of the controls that have any.
const std::map<ControlKind, const std::vector<ApiHandlerRow>*>& handlerTables() {
    static const std::map<ControlKind, const std::vector<ApiHandlerRow>*> tables = {
        {ControlKind::Common, &DazaruBaseDevice::commonControlApiHandlers()},
        {ControlKind::Mmi, &mmiApiHandlers()},
        {ControlKind::Dsp, &dspApiHandlers()},
        {ControlKind::Peq, &peqApiHandlers()},
        {ControlKind::RU9275, &ru9275ApiHandlers()},
    };
    return tables;
}

const ApiHandlerRow* handlerRow(ControlKind control, ApiId id) {
    const auto table = handlerTables().find(control);
    if (table == handlerTables().end()) return nullptr;
    for (const ApiHandlerRow& row : *table->second)
        if (row.apiId == id) return &row;
    return nullptr;
}

TEST(OperationTables, EveryRequestHasANameARouteAndAHandlerThere) {
    std::set<std::string> methods;
    std::set<ApiId> unservedSeen;
    for (size_t i = 0; i < kApiRequestTableSize; ++i) {
        const ApiRequestEntry& request = kApiRequestTable[i];
        SCOPED_TRACE(apiIdValue(request.apiId));
        ASSERT_NE(request.method, nullptr);
        EXPECT_NE(std::string(request.method), "");
        EXPECT_TRUE(methods.insert(request.method).second) << request.method;
        EXPECT_EQ(findApiRequest(request.apiId), &request);

        const std::optional<ControlKind> route = apiRoute(apiIdValue(request.apiId));
        ASSERT_TRUE(route) << request.method;
        EXPECT_EQ(*route, request.control) << request.method;

        const bool unserved = kUnservedUntilTheirIssue.count(request.apiId) != 0;
        if (unserved) unservedSeen.insert(request.apiId);
        EXPECT_EQ(handlerRow(*route, request.apiId) != nullptr, !unserved) << request.method;
    }
    // The list names request-table ids only, so that it shrinks as handlers arrive.
    EXPECT_EQ(unservedSeen.size(), kUnservedUntilTheirIssue.size());
}

TEST(OperationTables, EveryHandlerRowIsRoutedToItsControlOnce) {
    for (const auto& [control, rows] : handlerTables()) {
        std::set<ApiId> ids;
        for (const ApiHandlerRow& row : *rows) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(ids.insert(row.apiId).second);
            EXPECT_EQ(apiRoute(apiIdValue(row.apiId)), std::optional<ControlKind>(control));
            const std::string name = row.name;
            EXPECT_TRUE(name.rfind("Do", 0) == 0 || name.rfind("do", 0) == 0);
            // Without an end word the handler writes its own lines.
            if (row.endWord)
                EXPECT_TRUE(std::string(row.endWord) == "step" || std::string(row.endWord) == "state");
            EXPECT_NE(row.run, nullptr);
        }
    }
}

// Every id the device routes to the MMI control has its handler there, except 48, which no
// request method queues.
TEST(OperationTables, EveryMmiIdButTheAntennaQueryHasAHandler) {
    std::set<int32_t> routed;
    for (int32_t id = 0; id <= 255; ++id) {
        if (apiRoute(id) != std::optional<ControlKind>(ControlKind::Mmi)) continue;
        routed.insert(id);
        EXPECT_EQ(handlerRow(ControlKind::Mmi, static_cast<ApiId>(id)) != nullptr, id != 48) << id;
    }
    std::set<int32_t> expected = {48};
    for (const auto& [first, last] : {std::pair<int32_t, int32_t>{7, 17}, {19, 33}, {36, 40}, {50, 52}})
        for (int32_t id = first; id <= last; ++id) expected.insert(id);
    EXPECT_EQ(routed, expected);
}

// A setting's row is its whole operation: both ids reach the row's control under the row's
// handler names, and the ids are those of the setting's API names where they have one.
TEST(OperationTables, EveryModuleSettingRowIsServedByItsControl) {
    std::set<uint16_t> modules;
    for (const ModuleSettingRow& setting : kModuleSettingRows) {
        SCOPED_TRACE(setting.get.task.name);
        EXPECT_TRUE(modules.insert(setting.module).second);
        for (const ModuleOperation* op : {&setting.get, &setting.set}) {
            const ApiHandlerRow* row = handlerRow(setting.control, op->apiId);
            ASSERT_NE(row, nullptr) << op->handler;
            EXPECT_STREQ(row->name, op->handler);
            if (apiName(apiIdValue(op->apiId)) == "NONE") continue;
            // The handler and the API name the same operation: DoGetTouchStatus, GET_TOUCH_STATUS.
            std::string upper;
            for (const char* c = op->handler + 2; *c; ++c) {
                if (std::isupper(static_cast<unsigned char>(*c)) && !upper.empty()) upper += '_';
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            }
            EXPECT_EQ(apiName(apiIdValue(op->apiId)), upper);
        }
        // A bound always comes with the texts of its refusal.
        for (const ModuleBound* bound : {&setting.least, &setting.most})
            EXPECT_EQ(bound->warning == nullptr, bound->message == nullptr);
    }
}

}  // namespace
