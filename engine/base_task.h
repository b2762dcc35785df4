#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "engine/result.h"
#include "engine/vove_packet.h"

// What a task class is: its name (a task is named name(handle)), its type (the index of its
// name in commandName's table), its Tx priority and the type of the record it reports.
struct TaskRow {
    const char* name;
    int32_t type;
    int32_t priority;
    int32_t resultType;
};

// One unit of work of a control: the packets of one step, their answers' records and the
// record reported for the step.
class DazaruBaseTask {
public:
    DazaruBaseTask(uint16_t handle, int taskType);
    DazaruBaseTask(uint16_t handle, const TaskRow& row);
    virtual ~DazaruBaseTask();

    virtual std::shared_ptr<BaseMessage> getResult();
    // Keeps the first record filed under a key; later ones are logged only.
    virtual void setResults(const std::string& key, const std::vector<std::shared_ptr<VoveBaseResult>>& records);
    virtual std::vector<std::shared_ptr<BaseVovePacket>> getTaskCmdList();
    virtual void genTaskCmdList();
    // A task that rebuilt its command list from an answer (in setResults) hands the new list over
    // once; the control then sends it in place of the commands still waiting. False: none.
    virtual bool takeReplacedCmdList(std::vector<std::shared_ptr<BaseVovePacket>>& out);

    // The record filed under the command's name, or null.
    const VoveBaseResult* resultOf(const BaseVovePacket& cmd) const;
    // The same for a command the task may not have made (null: no record).
    template <class Cmd>
    const VoveBaseResult* resultOf(const std::shared_ptr<Cmd>& cmd) const {
        return cmd ? resultOf(static_cast<const BaseVovePacket&>(*cmd)) : nullptr;
    }
    // A fresh record of mResultType: STATUS_SUCCESS, the values given, an empty message.
    std::shared_ptr<BaseMessage> makeResult(double value1 = 0, double value2 = 0) const;

    std::shared_ptr<BaseMessage> mResult;
    std::map<std::string, std::shared_ptr<VoveBaseResult>> mResultMap;
    std::vector<std::shared_ptr<BaseVovePacket>> mTaskCmdList;
    int32_t mHandle = -1;
    // The API record the task was queued for (kNoApiRecord outside one); set by addTask.
    ApiRecordId mApiRecordId = kNoApiRecord;
    bool mIsReportResult = false;
    bool mIsStopped = false;
    int32_t mSkipStage = 12;
    // The task list this task belongs to: a skip decision leaves out only the tasks of its own
    // list, not those of a list queued behind it.
    uint64_t mSkipChain = 0;
    int32_t mPriority = 0;
    std::string mName = "DazaruBaseTask";
    int32_t mTaskType;
    int32_t mResultType = -1;

private:
    bool isSensitiveKey(const std::string& key) const;
};
