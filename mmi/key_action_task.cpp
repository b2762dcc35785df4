/*
 * Reads and writes the gesture records of both earbuds as tasks made of NV commands. The read task
 * keeps its commands in mCmds; getResult() turns their answers into hexadecimal text, then
 * entries, then gesture pairs, which go to the handle's shared KeyActionData. The write task goes
 * the other way: its record functions take the list to set from that same data, so the list must
 * be in place before they run.
 */
#include "mmi/key_action_task.h"

#include "engine/common_queries.h"
#include "engine/hex_util.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

std::shared_ptr<KeyActionData> recordOf(uint16_t handle) {
    return KeyActionDataMap::getInstance().getKeyActionData(handle);
}

// Without data for the handle, the record is generated from an empty list. Recipients 2 and 3
// select the partner's side of the list, other values the agent's.
std::vector<uint8_t> recordFor(const NvWriteCmd& cmd, KeyActionRecord which) {
    const std::shared_ptr<KeyActionData> data = recordOf(cmd.mHandle);
    const KeyActionList list = data ? data->listToSet() : KeyActionList{};
    return genKeyActionRecord(cmd.mHandle, list, which, cmd.mCmdRecipient == 2 || cmd.mCmdRecipient == 3);
}

}  // namespace

uint16_t ownKeyActionNvKey(uint16_t handle) {
    return queries::nvKeyByKvfs(queries::handleKvfsVersion(handle), kOwnKeyActionNvKeyOld, kOwnKeyActionNvKey);
}

std::vector<uint8_t> ownKeyActionKeyOf(const NvWriteCmd& cmd) {
    const uint16_t key = ownKeyActionNvKey(cmd.mHandle);
    // Low byte first: key 0xF2D6 becomes D6 F2.
    return {static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)};
}

std::vector<uint8_t> ownKeyActionRecordOf(const NvWriteCmd& cmd) { return recordFor(cmd, KeyActionRecord::Own); }

std::vector<uint8_t> peerKeyActionRecordOf(const NvWriteCmd& cmd) { return recordFor(cmd, KeyActionRecord::Peer); }

GetKeyActionTask::GetKeyActionTask(uint16_t handle) : DazaruBaseTask(handle, kGetKeyActionTaskRow) {}

void GetKeyActionTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // Kept because getResult() finds the answers through these commands. One kind of command is
    // listed, so the first entry of a side is its own-record read.
    mCmds = appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                                      {mmiCmdCopies<GetKeyActionCmd>(handle, "GetKeyActionCmd")});
}

int32_t GetKeyActionTask::gestureIdOf(uint8_t side, uint32_t trigger) {
    return keyActionGestureIdOf(side, trigger, readMmiDeviceFields(static_cast<uint16_t>(mHandle)).agentChannel);
}

KeyActionList GetKeyActionTask::decodeKeyActions(uint8_t side) {
    return decodeKeyActionEntries(mEntries, side, readMmiDeviceFields(static_cast<uint16_t>(mHandle)).agentChannel);
}

KeyActionList GetKeyActionTask::parseKeyActionSetting(uint8_t side, const std::string& text) {
    LogSinkRegistry::logStep(static_cast<uint16_t>(mHandle), mName, "key action setting string: " + text);
    // Each call replaces mEntries, and decodeKeyActions() works on whatever the last call left
    // there. The sides must therefore be parsed and decoded one at a time.
    mEntries = parseKeyActionEntries(text);
    return decodeKeyActions(side);
}

std::shared_ptr<BaseMessage> GetKeyActionTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    LogSinkRegistry::logStep(handle, mName, "getResult()");
    // A side whose answer kept nothing decodes as an empty record; the partner's only when its
    // copy was sent.
    auto textOf = [this](const std::vector<std::shared_ptr<BaseVovePacket>>& side) {
        const VoveBaseResult* record = side.empty() ? nullptr : resultOf(side[0]);
        // Entries are cut in 16-digit pieces from the start of the text, so the two prefix
        // characters have to go first: a 40-byte record leaves 80 digits, or five entries.
        return record ? toPrefixedHex(record->mData).substr(2) : std::string();
    };
    KeyActionList list = parseKeyActionSetting(0, textOf(mCmds.agent));
    if (!mCmds.partner.empty()) {
        const KeyActionList partner = parseKeyActionSetting(1, textOf(mCmds.partner));
        list.insert(list.end(), partner.begin(), partner.end());
    }
    LogSinkRegistry::logStep(handle, mName, "GetKeyActionInfo: all key Action info = " + keyActionListToString(list));
    // The list is moved away here, so the log line above has to come first. Without data for the
    // handle the pairs are only logged.
    if (std::shared_ptr<KeyActionData> data = recordOf(handle)) data->replaceAfterRead(std::move(list));
    return makeResult();
}

SetKeyActionTask::SetKeyActionTask(uint16_t handle) : DazaruBaseTask(handle, kSetKeyActionTaskRow) {}

void SetKeyActionTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    // The reload names the same version-dependent key that the own record is written under.
    appendAgentAndPartnerCmds(*this, readMmiDeviceFields(handle),
                              {mmiCmdCopies<SetKeyActionCmd>(handle, "SetKeyActionCmd"),
                               mmiCmdCopies<SetPeerKeyActionCmd>(handle, "SetPeerKeyActionCmd"),
                               mmiReloadCopies(handle, ownKeyActionNvKey(handle))});
}

std::shared_ptr<BaseMessage> SetKeyActionTask::getResult() {
    // The records are not read back: the list that was sent becomes the current one.
    if (std::shared_ptr<KeyActionData> data = recordOf(static_cast<uint16_t>(mHandle))) data->keepListToSet();
    return makeResult();
}
