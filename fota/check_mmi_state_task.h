#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base_task.h"

// Reads the local device's MMI state. For the remote-status check it either reports the state
// (skip stage 11 drops the remote product-category query) or stays silent so that query reports.
class CheckMmiStateTask : public DazaruBaseTask {
public:
    explicit CheckMmiStateTask(uint16_t handle);
    ~CheckMmiStateTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void(uint8_t)> mOnMmiState;
};
