#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/base_task.h"
#include "engine/vove_get_mmi_state.h"

// Reads the local device's MMI state. For the remote-status check it either reports the state
// (skip stage 11 drops the remote product-category query) or stays silent so that query reports.
inline constexpr TaskRow kCheckMmiStateTaskRow = {"CheckMmiStateTask", 49, 0, 0x138A};

class CheckMmiStateTask : public DazaruBaseTask {
public:
    explicit CheckMmiStateTask(uint16_t handle);
    ~CheckMmiStateTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void(uint8_t)> mOnMmiState;
    std::shared_ptr<VoveGetMmiState> mCmd;
};
