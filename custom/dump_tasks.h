// The tasks of a dump: the region ranges, the regions' addresses, one page each, and the
// trigger. None reports to the host; they hand their findings on through the device's dump
// stores. Every command goes on the device's target as route type.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "custom/dump_cmds.h"
#include "engine/base_task.h"

// clang-format off
inline constexpr TaskRow kGetDumpRegionTaskRow = {"GetDumpRegionTask", 122, 0, -1};
inline constexpr TaskRow kGetDumpAddressTaskRow = {"GetDumpAddressTask", 123, 0, -1};
inline constexpr TaskRow kReadDumpDataTaskRow = {"ReadDumpDataTask", 123, 0, -1};
inline constexpr TaskRow kTriggerLogDumpTaskRow = {"TriggerLogDumpTask", 123, 0, -1};
// clang-format on

// The region range of the mini dump, then of the exception log, into the region list.
class GetDumpRegionTask final : public DazaruBaseTask {
public:
    explicit GetDumpRegionTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveGetDumpRegion> mMiniCmd;
    std::shared_ptr<VoveGetDumpRegion> mExceptionCmd;
};

// One address query per region of the region list, the regions into the dump list; then the
// completion callback, once. With no region to ask about, the callback runs when the task
// starts, since a task without commands ends without its result.
class GetDumpAddressTask final : public DazaruBaseTask {
public:
    explicit GetDumpAddressTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void()> mCompletionCallback;
    std::vector<std::shared_ptr<VoveGetDumpAddress>> mCmds;
};

// One page, pushed onto the page queue with its dump type and region.
class ReadDumpDataTask final : public DazaruBaseTask {
public:
    explicit ReadDumpDataTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mAddress = 0;
    uint8_t mDumpType = 0;
    uint8_t mRegion = 0;
    std::shared_ptr<VoveReadPage> mCmd;
};

class TriggerLogDumpTask final : public DazaruBaseTask {
public:
    explicit TriggerLogDumpTask(uint16_t handle);
    void genTaskCmdList() override;
    std::shared_ptr<BaseMessage> getResult() override;

    std::shared_ptr<VoveTriggerLogDump> mCmd;
};
