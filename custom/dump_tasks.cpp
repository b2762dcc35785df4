#include "custom/dump_tasks.h"

#include <mutex>
#include <string>

#include "custom/custom_tasks.h"
#include "custom/dump_info.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/device_state.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

// The device's target is the route type of every dump command; 0 without a device.
uint32_t dumpRoute(const DazaruBaseTask& task) {
    const auto device = queries::deviceOf(static_cast<uint16_t>(task.mHandle), task.mName, "genTaskCmdList()");
    return device ? device->mTarget.load() : 0;
}

std::shared_ptr<DeviceState> dumpDevice(const DazaruBaseTask& task) {
    return queries::deviceOf(static_cast<uint16_t>(task.mHandle), task.mName, "getResult()");
}

void logVariables(const DazaruBaseTask& task, const std::string& text) {
    LogSinkRegistry::log(task.mHandle, 1, "tag = " + task.mName + text);
}

template <class Record>
const Record* recordOf(const DazaruBaseTask& task, const std::shared_ptr<BaseVovePacket>& cmd) {
    return dynamic_cast<const Record*>(queries::recordOrWarn(task, cmd));
}

}  // namespace

GetDumpRegionTask::GetDumpRegionTask(uint16_t handle) : DazaruBaseTask(handle, kGetDumpRegionTaskRow) {}

void GetDumpRegionTask::genTaskCmdList() {
    const uint32_t route = dumpRoute(*this);
    const std::string handle = queries::handleText(static_cast<uint16_t>(mHandle));
    auto region = [&](const char* name, uint32_t dumpType) {
        return appendTaskCmd<VoveGetDumpRegion>(*this, route, [&](VoveGetDumpRegion& cmd) {
            cmd.mName = std::string(name) + "(" + handle + ")";
            cmd.mValue = static_cast<uint8_t>(dumpType);
        });
    };
    mMiniCmd = region("GET_MINI_DUMP_REGION", kMiniDump);
    mExceptionCmd = region("GET_EXC_DUMP_REGION", kExceptionLogDump);
}

std::shared_ptr<BaseMessage> GetDumpRegionTask::getResult() {
    std::vector<DumpInfo> ranges;
    for (const auto& cmd : {mMiniCmd, mExceptionCmd}) {
        const auto* record = recordOf<GetDumpRegionInfoResult>(*this, cmd);
        if (!record) continue;
        DumpInfo info;
        info.dumpType = record->mDumpType;
        info.lowestRegion = record->mLowestRegion;
        info.highestRegion = record->mHighestRegion;
        ranges.push_back(info);
        logVariables(*this, ", variable = dump_type:" + std::to_string(info.dumpType) +
                                ", variable = max:" + std::to_string(info.highestRegion) +
                                ", variable = min:" + std::to_string(info.lowestRegion));
    }
    if (const auto device = dumpDevice(*this)) {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        device->mDumpRegionList.insert(device->mDumpRegionList.end(), ranges.begin(), ranges.end());
    }
    return makeResult();
}

GetDumpAddressTask::GetDumpAddressTask(uint16_t handle) : DazaruBaseTask(handle, kGetDumpAddressTaskRow) {}

void GetDumpAddressTask::genTaskCmdList() {
    const uint32_t route = dumpRoute(*this);
    std::vector<DumpInfo> ranges;
    if (const auto device = deviceDirectory().stateOf(static_cast<uint16_t>(mHandle))) {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        ranges = device->mDumpRegionList;
    }
    const std::string handle = queries::handleText(static_cast<uint16_t>(mHandle));
    mCmds.clear();
    for (const DumpInfo& range : ranges) {
        // Counted in 64 bits: a highest region of 0xFFFFFFFF still ends the walk.
        for (uint64_t n = range.lowestRegion; n <= range.highestRegion; ++n) {
            mCmds.push_back(appendTaskCmd<VoveGetDumpAddress>(*this, route, [&](VoveGetDumpAddress& cmd) {
                cmd.mName = "GET_DUMP_ADDRESS_TYPE" + std::to_string(range.dumpType) + "_REG" + std::to_string(n) +
                            "(" + handle + ")";
                cmd.mDumpType = static_cast<uint8_t>(range.dumpType);
                cmd.mRegion = static_cast<uint32_t>(n);
            }));
        }
    }
    // No command: the engine ends the task without its result, so the callback runs here.
    if (mCmds.empty() && mCompletionCallback) mCompletionCallback();
}

std::shared_ptr<BaseMessage> GetDumpAddressTask::getResult() {
    std::vector<DumpInfo> regions;
    for (const auto& cmd : mCmds) {
        const auto* record = recordOf<GetDumpAddressInfoResult>(*this, cmd);
        if (!record) continue;
        DumpInfo info;
        info.dumpType = record->mDumpType;
        info.startAddress = record->mStartAddress;
        info.length = record->mLength;
        info.pageCount = record->mLength >> 8;
        info.region = record->mRegion;
        regions.push_back(info);
        logVariables(*this, ", variable = dump_type:" + std::to_string(info.dumpType) +
                                ", variable = region:" + std::to_string(info.region) +
                                ", variable = length:" + std::to_string(info.length) +
                                ", variable = pageCount:" + std::to_string(info.pageCount) +
                                ", variable = address: " + uint32ToLittleEndianHex(info.startAddress));
    }
    if (const auto device = dumpDevice(*this)) {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        device->mDumpInfoList.insert(device->mDumpInfoList.end(), regions.begin(), regions.end());
    }
    if (mCompletionCallback) mCompletionCallback();
    return makeResult();
}

ReadDumpDataTask::ReadDumpDataTask(uint16_t handle) : DazaruBaseTask(handle, kReadDumpDataTaskRow) {}

void ReadDumpDataTask::genTaskCmdList() {
    mCmd = appendTaskCmd<VoveReadPage>(*this, dumpRoute(*this), [this](VoveReadPage& cmd) {
        cmd.mName = "READ_DUMP_DATA_TYPE" + std::to_string(mDumpType) + "_REG" + std::to_string(mRegion) + "_ADDR" +
                    uint32ToLittleEndianHex(mAddress) + "(" + queries::handleText(static_cast<uint16_t>(mHandle)) +
                    ")";
        cmd.mFirst = 0x00;
        cmd.mSecond = 0x01;
        cmd.mAddress = mAddress;
    });
}

std::shared_ptr<BaseMessage> ReadDumpDataTask::getResult() {
    const VoveBaseResult* page = queries::recordOrWarn(*this, mCmd);
    const auto device = dumpDevice(*this);
    if (page && device) {
        std::vector<uint8_t> record = page->mData;
        record.push_back(mDumpType);
        record.push_back(mRegion);
        device->mDumpPageQueue.push(std::move(record));
    }
    return makeResult();
}

TriggerLogDumpTask::TriggerLogDumpTask(uint16_t handle) : DazaruBaseTask(handle, kTriggerLogDumpTaskRow) {}

void TriggerLogDumpTask::genTaskCmdList() {
    mCmd = appendTaskCmd<VoveTriggerLogDump>(*this, dumpRoute(*this), [](VoveTriggerLogDump&) {});
}

std::shared_ptr<BaseMessage> TriggerLogDumpTask::getResult() { return makeResult(); }
