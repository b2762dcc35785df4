// What the controls' API handlers share: the row that names a handler, the dispatch over a
// control's rows, the queuing of a task whose record the host hears of, and the refusal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/api_ids.h"
#include "engine/api_record.h"
#include "engine/common_control.h"

// One API id a control serves: its handler and the words of its log lines,
// ", step = <name>-begin" and ", <end word> = <name>-end".
struct ApiHandlerRow {
    ApiId apiId;
    const char* name;
    const char* endWord;  // "step" or "state"; null: the handler writes its own lines, if any
    // False when the handler refused the request: it has reported that, and no end line follows.
    bool (*run)(DazaruCommonControl& control, const ApiInfo& info);
    // The parameter block the handler reads at fixed offsets: a record with a shorter one is
    // not served (a warning after the begin line, and false from the dispatch). 0: none read.
    size_t blockSize = 0;
};

// A control's execApi over its rows: ", step = execApi", then the row's handler between its
// begin and end lines (a row without an end word has none). An id without a row logs
// ", warning = unknown Api" and gives false, as does a record without the row's block.
bool runApiHandlers(DazaruCommonControl& control, const std::vector<ApiHandlerRow>& rows, const ApiInfo& info);

// "tag = " and the control's tag, then text, at the level for the control's handle.
void logControlLine(const DazaruCommonControl& control, const std::string& text, int level = 2);

// A task whose record is reported to the host when it ends.
template <class Task, class... Args>
std::shared_ptr<Task> reportingTask(uint16_t handle, Args&&... args) {
    auto task = std::make_shared<Task>(handle, std::forward<Args>(args)...);
    task->mIsReportResult = true;
    return task;
}

// Queues a reporting task made for the control's handle from the arguments. True: accepted.
template <class Task, class... Args>
bool queueReportingTask(DazaruCommonControl& control, Args&&... args) {
    control.addTask(reportingTask<Task>(control.mHandle, std::forward<Args>(args)...));
    return true;
}

// Refuses a request: ", step = <step>, warning = <warning>" at level 0, then a record of the
// type with STATUS_CANCEL and the message, delivered at once; it ends the API record, so nothing
// may touch the record after this. False.
bool rejectRequest(DazaruCommonControl& control, const std::string& step, const std::string& warning, int32_t type,
                   const std::string& message);
