#include "fuzz/answer_table.h"

#include <string>

#include "engine/base_task.h"
#include "engine/device_directory.h"
#include "engine/vove_packet.h"
#include "fota/storage_cmds.h"

namespace answer_table {
namespace {

// The narrow device view with one device, whose fields the setup chooses.
class TableDirectory : public EmptyDeviceDirectory {
public:
    std::shared_ptr<DeviceState> device;
    std::vector<LEAStatusResult> remotes;

    std::shared_ptr<DeviceState> stateOf(uint16_t handle) const override {
        return handle == kHandle ? device : nullptr;
    }
    std::shared_ptr<DeviceState> localStateOf(uint16_t handle) const override {
        return (handle & 0xFF00) == (kHandle & 0xFF00) ? device : nullptr;
    }
    bool hasRemoteDevices(uint16_t) const override { return !remotes.empty(); }
    std::vector<LEAStatusResult> remoteDeviceStatusList(uint16_t) const override { return remotes; }
};

std::shared_ptr<DeviceState> deviceOf(size_t setup) {
    if (setup == 0) return nullptr;
    auto d = std::make_shared<DeviceState>();
    switch (setup) {
    case 1:  // an earbud of a pair on USB HID, partner present, with dump regions to read
        d->mConnectedDeviceType = 2;
        d->gIsPartnerExisting = 1;
        d->mChipCode = 2;
        d->mDeviceType = 1;
        d->mDumpRegionList.push_back(DumpInfo{0, 0, 0, 0, 0, 1, 1});
        break;
    case 2:  // a remote device over LE Audio
        d->mConnectedDeviceType = 1;
        d->mConnectionMode = 1;
        d->mTarget = 9;
        d->mChipCode = 111;
        break;
    default:  // the keyboard/mouse chip
        d->mConnectedDeviceType = 0;
        d->mTarget = 12;
        d->mChipCode = 101;
        break;
    }
    return d;
}

TableDirectory& tableDirectory() {
    static TableDirectory directory;
    return directory;
}

IDeviceDirectory* gPrevious = nullptr;

}  // namespace

DeviceSetup::DeviceSetup(size_t setup) {
    TableDirectory& directory = tableDirectory();
    directory.device = deviceOf(setup);
    directory.remotes.clear();
    if (setup == 2) {
        LEAStatusResult remote;
        remote.state = 1;
        remote.remote_handle_id = 0x0101;
        directory.remotes.push_back(remote);
    }
    gPrevious = &deviceDirectory();
    installDeviceDirectory(&directory);
}

DeviceSetup::~DeviceSetup() { installDeviceDirectory(gPrevious); }

std::shared_ptr<BaseVovePacket> pageProgramOfTwoPages(uint16_t handle) {
    auto p = std::make_shared<VoveStoragePageProgram>(handle);
    p->mPageList.resize(2);
    p->mPageCount = 2;
    std::vector<uint8_t> out;
    p->genPacket(out);
    return p;
}

std::vector<uint8_t> answerFor(const BaseVovePacket& packet, const uint8_t* body, size_t size, bool statusOk) {
    // Start byte, type, length (payload + 2), command id, then the payload: the answer frame.
    const uint16_t length = static_cast<uint16_t>(size + 2);
    std::vector<uint8_t> answer{0x05,
                                packet.mRespType,
                                static_cast<uint8_t>(length & 0xFF),
                                static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(packet.mVoveCmdId & 0xFF),
                                static_cast<uint8_t>(packet.mVoveCmdId >> 8)};
    answer.insert(answer.end(), body, body + size);
    if (statusOk && !packet.mNoStatusByte && packet.mStatusIndex >= 6 && packet.mStatusIndex < answer.size())
        answer[packet.mStatusIndex] = 0;

    std::vector<uint8_t> frame;
    uint8_t routing = 0;
    if (packet.answerRoutingByte(routing)) frame.push_back(routing);
    if (packet.mCmdRecipient == 2 || packet.mCmdRecipient == 3) {
        // The relay indication around it: 05 5D, its length, the relay id 0x0D01, the source.
        const uint16_t relayLength = static_cast<uint16_t>(answer.size() + 4);
        frame.insert(frame.end(), {0x05, 0x5D, static_cast<uint8_t>(relayLength & 0xFF),
                                   static_cast<uint8_t>(relayLength >> 8), 0x01, 0x0D, 0x00, 0x00});
    }
    frame.insert(frame.end(), answer.begin(), answer.end());
    return frame;
}

bool Row::sends(const BaseVovePacket& packet) const {
    if (isCommand(packet)) return true;
    // A command built as its family's class with the row's constants carries the row's name,
    // then "(" and the handle, or "_Agent(" or "_Partner(" for the copies of an earbud pair.
    for (const char* name : {command, builtAs}) {
        if (!name) continue;
        const std::string n = name;
        for (const char* suffix : {"(", "_Agent(", "_Partner("})
            if (packet.mName.compare(0, n.size() + std::char_traits<char>::length(suffix), n + suffix) == 0) return true;
    }
    return false;
}

bool offer(const Row& row, const uint8_t* body, size_t size, bool statusOk) {
    if (!row.makeTask) {
        std::shared_ptr<BaseVovePacket> packet = row.makeCommand();
        packet->respParser(answerFor(*packet, body, size, statusOk));
        return row.sends(*packet);
    }
    std::shared_ptr<DazaruBaseTask> task = row.makeTask();
    task->genTaskCmdList();
    bool found = false;
    for (const std::shared_ptr<BaseVovePacket>& packet : task->getTaskCmdList()) {
        if (!packet) continue;
        found = found || row.sends(*packet);
        if (packet->respParser(answerFor(*packet, body, size, statusOk))) task->setResults(packet->mName, packet->mResults);
    }
    if (std::shared_ptr<BaseMessage> record = task->getResult()) {
        // Read the whole record, so a value built from bytes never written is seen.
        volatile unsigned sum = static_cast<unsigned>(record->type + record->status);
        for (char c : record->message) sum = sum + static_cast<unsigned char>(c);
    }
    return found;
}

}  // namespace answer_table
