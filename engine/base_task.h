#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/result.h"
#include "engine/vove_packet.h"

// One unit of work of a control: the packets of one step, their answers' records and the
// record reported for the step.
class DazaruBaseTask {
public:
    DazaruBaseTask(uint16_t handle, int taskType);
    virtual ~DazaruBaseTask();

    virtual std::shared_ptr<BaseMessage> getResult();
    // Keeps the first record filed under a key; later ones are logged only.
    virtual void setResults(const std::string& key, const std::vector<std::shared_ptr<VoveBaseResult>>& records);
    virtual std::vector<std::shared_ptr<BaseVovePacket>> getTaskCmdList();
    virtual void genTaskCmdList();

    std::shared_ptr<BaseMessage> mResult;
    std::map<std::string, std::shared_ptr<VoveBaseResult>> mResultMap;
    std::vector<std::shared_ptr<BaseVovePacket>> mTaskCmdList;
    int32_t mHandle = -1;
    bool mIsReportResult = false;
    bool mIsStopped = false;
    int32_t mSkipStage = 12;
    int32_t mPriority = 0;
    std::string mName = "DazaruBaseTask";
    int32_t mTaskType;

private:
    bool isSensitiveKey(const std::string& key) const;
};
