#include <cstdint>
#include <utility>
#include <vector>

#include "engine/api_record.h"
#include "mmi/mmi_control.h"
#include "mmi/module_setting_task.h"

// Handlers of the module settings, two per row of the setting table: the get handler queues
// the setting's get task; the set handler logs its inputs, checks the value against the row's
// bounds and queues the set task.

namespace {

// The value a set request carries in its first parameter, as the setting's form takes it.
template <ModuleValueForm F>
auto moduleInput(double param) {
    if constexpr (F == ModuleValueForm::Byte)
        return apiParamToU8(param);
    else if constexpr (F == ModuleValueForm::Word)
        return static_cast<int16_t>(apiParamToU16(param));
    else
        return apiParamToI32(param);  // minutes
}

template <ModuleSetting S>
bool runGet(DazaruCommonControl& control, const ApiInfo&) {
    return queueReportingTask<typename ModuleTasks<S>::Get>(control);
}

template <ModuleSetting S>
bool runSet(DazaruCommonControl& control, const ApiInfo& info) {
    constexpr const ModuleSettingRow& row = moduleSettingRow(S);
    if constexpr (row.input != nullptr) logMmiInput(control, row.input, info.param1);
    if constexpr (row.secondInput != nullptr) logMmiInput(control, row.secondInput, info.param2);
    const auto value = moduleInput<row.form>(info.param1);
    auto refuse = [&control](const ModuleBound& bound) {
        const ModuleOperation& set = moduleSettingRow(S).set;
        return rejectRequest(control, set.handler, bound.warning, set.task.resultType, bound.message);
    };
    if (row.least.warning && value < row.least.limit) return refuse(row.least);
    if (row.most.warning && value > row.most.limit) return refuse(row.most);
    using Task = typename ModuleTasks<S>::Set;
    if constexpr (row.secondInput != nullptr)
        return queueReportingTask<Task>(control, value, apiParamToU16(info.param2));
    else
        return queueReportingTask<Task>(control, value);
}

template <size_t... I>
std::vector<ApiHandlerRow> moduleHandlers(ControlKind control, std::index_sequence<I...>) {
    std::vector<ApiHandlerRow> rows;
    auto add = [&rows, control](const ModuleSettingRow& row, auto get, auto set) {
        if (row.control != control) return;
        rows.push_back({row.get.apiId, row.get.handler, "step", get});
        rows.push_back({row.set.apiId, row.set.handler, "step", set});
    };
    (add(kModuleSettingRows[I], &runGet<static_cast<ModuleSetting>(I)>, &runSet<static_cast<ModuleSetting>(I)>), ...);
    return rows;
}

}  // namespace

std::vector<ApiHandlerRow> moduleSettingHandlers(ControlKind control) {
    return moduleHandlers(control, std::make_index_sequence<kModuleSettingCount>());
}

const std::vector<ApiHandlerRow>& mmiSettingsHandlers() {
    static const std::vector<ApiHandlerRow> rows = moduleSettingHandlers(ControlKind::Mmi);
    return rows;
}
