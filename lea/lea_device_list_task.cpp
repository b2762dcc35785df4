#include "lea/lea_device_list_task.h"

#include <cstring>

#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/hex_util.h"
#include "lea/lea_link_type.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

using Records = std::vector<LEAStatusResult>;

// How the paired records of a list answer bring the remote-device list in line.
enum class Reconcile : uint8_t {
    ByAddress,   // when fewer than the entries; otherwise applied one by one
    ByLinkType,  // when none or fewer than the entries; otherwise applied one by one
};

uint16_t handleOf(const DazaruBaseTask& task) { return static_cast<uint16_t>(task.mHandle); }

void logCount(const DazaruBaseTask& task, const std::string& what, size_t n) {
    LogSinkRegistry::logStep(task.mHandle, task.mName, what + std::to_string(n));
}

// A command about one link type (a selection or a list), named by the task.
template <class Cmd>
std::shared_ptr<Cmd> appendForLinkType(DazaruBaseTask& task, std::string name, uint8_t linkType) {
    auto cmd = std::make_shared<Cmd>(handleOf(task));
    cmd->mName = std::move(name);
    cmd->mLinkType = linkType;
    return appendLeaCmd(task, std::move(cmd));
}

// The records of a list answer filed for the task, none when there is no record of that list.
template <class ListResult>
Records recordsOf(const VoveBaseResult* record) {
    const auto* list = dynamic_cast<const ListResult*>(record);
    return list ? list->mList : Records{};
}

template <class Cmd>
Records recordsOf(const DazaruBaseTask& task, const std::shared_ptr<Cmd>& cmd) {
    return recordsOf<typename Cmd::ListResult>(task.resultOf(cmd));
}

template <class ListResult>
Records recordsFiledAs(const DazaruBaseTask& task, const std::string& name) {
    const auto it = task.mResultMap.find(name);
    return it == task.mResultMap.end() ? Records{} : recordsOf<ListResult>(it->second.get());
}

size_t listSize(uint16_t handle) { return deviceDirectory().remoteDeviceStatusList(handle).size(); }

void applyLists(uint16_t handle, const Records& paired, const Records& connected, Reconcile rule) {
    IDeviceDirectory& directory = deviceDirectory();
    const size_t entries = listSize(handle);
    const bool reconcile = paired.size() < entries || (rule == Reconcile::ByLinkType && paired.empty());
    if (!reconcile) {
        for (const LEAStatusResult& r : paired) directory.updateRemoteDeviceStatus(handle, r, LeaReport::Full);
    } else if (rule == Reconcile::ByAddress) {
        directory.syncRemoteDeviceList(handle, paired);
    } else {
        directory.checkBondedDeviceStatus(handle, paired);
    }
    for (const LEAStatusResult& r : connected)
        directory.updateRemoteDeviceStatus(handle, r, LeaReport::ConnectedListEntry);
}

std::shared_ptr<BaseMessage> listRecord(const DazaruBaseTask& task, const char* text) {
    auto record = task.makeResult(static_cast<double>(listSize(handleOf(task))));
    record->type = kLeaDeviceListResultType;
    std::strncpy(record->message, text, sizeof record->message - 1);
    return record;
}

// A task left without commands reports its record at once through the LE Audio control, for the
// API record it belongs to, and hands its report on so that the engine adds none of its own. A
// silent task stays silent: its request has its record from another task.
void reportEarly(DazaruBaseTask& task, BaseMessage record) {
    if (!task.mIsReportResult) return;
    deviceDirectory().deliverLeaResult(handleOf(task), record, task.mApiRecordId);
    task.mIsReportResult = false;
}

std::string nameCmdName(uint16_t remoteHandle) { return nameWithHandle("VoveLEAGetDeviceName", remoteHandle); }
std::string channelCmdName(uint16_t remoteHandle) { return nameWithHandle("GetAgentChannelCmd", remoteHandle); }

const VoveBaseResult* filed(const DazaruBaseTask& task, const std::string& name) {
    const auto it = task.mResultMap.find(name);
    return it == task.mResultMap.end() ? nullptr : it->second.get();
}

}  // namespace

// ---- LEAGetConnDeviceListTask ----

LEAGetConnDeviceListTask::LEAGetConnDeviceListTask(uint16_t handle)
    : LeaListTask(handle, kLEAGetConnDeviceListTaskRow) {}

void LEAGetConnDeviceListTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = handleOf(*this);
    mConnected = appendForLinkType<VoveLEAGetConnDeviceList>(*this, mName, mLinkType);
    mPaired = appendForLinkType<VoveLEAGetDevicePairedList>(
        *this, std::string(leaListRow(LeaListKind::Paired).cmd.name) + queries::handleText(handle) + ")", mLinkType);
}

std::shared_ptr<BaseMessage> LEAGetConnDeviceListTask::getResult() {
    const Records connected = recordsOf(*this, mConnected);
    const Records paired = recordsOf(*this, mPaired);
    logCount(*this, "remote_device_list count =", connected.size());
    applyLists(handleOf(*this), paired, connected, Reconcile::ByAddress);
    return listRecord(*this, kLeaConnectedListText);
}

// ---- LEAGetAllDeviceInfoListTask ----

LEAGetAllDeviceInfoListTask::LEAGetAllDeviceInfoListTask(uint16_t handle)
    : LeaListTask(handle, kLEAGetAllDeviceInfoListTaskRow) {}

void LEAGetAllDeviceInfoListTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = handleOf(*this);
    mPaired = appendForLinkType<VoveLEAGetDevicePairedList>(*this, nameWithHandle("LEAGetPairedDeviceListTask", handle),
                                                     mLinkType);
    mConnected = appendForLinkType<VoveLEAGetConnDeviceList>(*this, nameWithHandle("LEAGetConnDeviceListTask", handle),
                                                      mLinkType);
}

std::shared_ptr<BaseMessage> LEAGetAllDeviceInfoListTask::getResult() {
    const uint16_t handle = handleOf(*this);
    const Records paired = recordsOf(*this, mPaired);
    const Records connected = recordsOf(*this, mConnected);
    logCount(*this, "all remote_device_list count =", paired.size());
    logCount(*this, "connect remote_device_list count =", connected.size());
    applyLists(handle, paired, connected, Reconcile::ByLinkType);
    for (const LEAStatusResult& entry : deviceDirectory().remoteDeviceStatusList(handle))
        if (entry.state == 1) return makeResult();
    return listRecord(*this, kLeaDeviceStatusText);
}

// ---- LEAGetAllDeviceNameTask ----

LEAGetAllDeviceNameTask::LEAGetAllDeviceNameTask(uint16_t handle) : DazaruBaseTask(handle, kLEAGetAllDeviceNameTaskRow) {}

void LEAGetAllDeviceNameTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = handleOf(*this);
    for (const LEAStatusResult& entry : deviceDirectory().remoteDeviceStatusList(handle)) {
        if (entry.state != 1) continue;
        appendForLinkType<VoveLEASetLinkType>(*this, "HID_LINK_TYPE_" + std::to_string(entry.link_type), entry.link_type);
        auto cmd = std::make_shared<VoveLEAGetDeviceName>(handle);
        cmd->mName = nameCmdName(entry.remote_handle_id);
        cmd->mAddress = entry.address;
        appendLeaCmd(*this, std::move(cmd));
    }
    if (mTaskCmdList.empty()) reportEarly(*this, *makeResult());
}

std::shared_ptr<BaseMessage> LEAGetAllDeviceNameTask::getResult() {
    IDeviceDirectory& directory = deviceDirectory();
    // An entry that connected after the task started has no answer and keeps its name.
    for (const LEAStatusResult& entry : directory.remoteDeviceStatusList(handleOf(*this))) {
        if (entry.state != 1) continue;
        if (const VoveBaseResult* name = filed(*this, nameCmdName(entry.remote_handle_id)))
            directory.setStoredName(entry.remote_handle_id, name->mData);
    }
    return makeResult();
}

// ---- LEAGetAllDeviceChannelTask ----

LEAGetAllDeviceChannelTask::LEAGetAllDeviceChannelTask(uint16_t handle)
    : DazaruBaseTask(handle, kLEAGetAllDeviceChannelTaskRow) {}

void LEAGetAllDeviceChannelTask::genTaskCmdList() {
    mTaskCmdList.clear();
    IDeviceDirectory& directory = deviceDirectory();
    const Records entries = directory.remoteDeviceStatusList(handleOf(*this));
    for (const LEAStatusResult& entry : entries) {
        if (entry.state != 1) continue;
        // The remote device itself answers, under the whole handle its entry holds.
        const uint16_t remote = entry.remote_handle_id;
        auto cmd = std::make_shared<GetAgentChannelCmd>(remote);
        const std::shared_ptr<DeviceState> device = directory.stateOf(remote);
        cmd->mCmdRecipient = device && device->mConnectedDeviceType.load() != 0 ? 1 : 0;
        appendLeaCmd(*this, std::move(cmd));
    }
    if (!mTaskCmdList.empty()) return;
    auto record = makeResult(static_cast<double>(entries.size()));
    std::strncpy(record->message, kLeaConnectedListText, sizeof record->message - 1);
    reportEarly(*this, *record);
}

std::shared_ptr<BaseMessage> LEAGetAllDeviceChannelTask::getResult() {
    IDeviceDirectory& directory = deviceDirectory();
    for (const LEAStatusResult& entry : directory.remoteDeviceStatusList(handleOf(*this))) {
        // A device without a second status byte keeps its channel.
        if (entry.state != 1 || entry.group_extra == 0xFF) continue;
        const VoveBaseResult* channel = filed(*this, channelCmdName(entry.remote_handle_id));
        if (channel && !channel->mData.empty()) directory.setStoredChannel(entry.remote_handle_id, channel->mData[0]);
    }
    return listRecord(*this, kLeaConnectedListText);
}

// ---- LEAGetConnDeviceList3in1Task ----

namespace {

// The three link types, in sending and merge order, and the prefix of their commands' names.
struct ThreeInOneRow {
    uint8_t linkType;
    const char* prefix;
};
constexpr ThreeInOneRow kThreeInOneRows[] = {
    {6, "HID_MS"},
    {5, "HID_KB"},
    {4, "HID_AUDIO_HS"},
};

std::string linkTypeName(const ThreeInOneRow& row) { return std::string(row.prefix) + "_LINK_TYPE"; }
std::string connListName(const ThreeInOneRow& row) { return std::string(row.prefix) + "_CONN_LIST"; }
std::string pairListName(const ThreeInOneRow& row) { return std::string(row.prefix) + "_PAIR_LIST"; }

}  // namespace

LEAGetConnDeviceList3in1Task::LEAGetConnDeviceList3in1Task(uint16_t handle)
    : DazaruBaseTask(handle, kLEAGetConnDeviceList3in1TaskRow) {}

void LEAGetConnDeviceList3in1Task::genTaskCmdList() {
    mTaskCmdList.clear();
    for (const ThreeInOneRow& row : kThreeInOneRows) {
        appendForLinkType<VoveLEASetLinkType>(*this, linkTypeName(row), row.linkType);
        appendForLinkType<VoveLEAGetConnDeviceList>(*this, connListName(row), row.linkType);
        appendForLinkType<VoveLEAGetDevicePairedList>(*this, pairListName(row), row.linkType);
    }
}

std::shared_ptr<BaseMessage> LEAGetConnDeviceList3in1Task::getResult() {
    const uint16_t handle = handleOf(*this);
    LogSinkRegistry::log(mHandle, 2, "tag = " + mName + ", step = LEAGetConnDeviceList3in1Task getResult-begin");
    Records paired;
    Records connected;
    for (const ThreeInOneRow& row : kThreeInOneRows) {
        const Records p = recordsFiledAs<LEAPairedListResult>(*this, pairListName(row));
        const Records c = recordsFiledAs<LEAConnectedListResult>(*this, connListName(row));
        paired.insert(paired.end(), p.begin(), p.end());
        connected.insert(connected.end(), c.begin(), c.end());
    }
    logCount(*this, "all remote_device_list count =", paired.size());
    logCount(*this, "connect remote_device_list count =", connected.size());
    logCount(*this, "GetRemoteDeviceCount count =", listSize(handle));
    applyLists(handle, paired, connected, Reconcile::ByAddress);
    auto record = listRecord(*this, kLeaConnectedListText);
    LogSinkRegistry::log(mHandle, 2, "tag = " + mName + ", step = LEAGetConnDeviceList3in1Task getResult-end");
    return record;
}
