/*
 * Builds the commands that read or change the noise-cancellation setting, and moves the answers
 * into the handle's AncData. genTaskCmdList queues the commands, and the two query tasks keep
 * pointers to them so that getResult can find the answers later. A read replaces the stored
 * settings from its answers. A change works the other way round: it updates the record first and
 * takes the gain to send from there.
 */
#include "mmi/anc_task.h"

#include <limits>

namespace {
constexpr uint16_t kAudioFeatureCapabilityCmdId = 0x0E30;
constexpr size_t kCapabilityOffset = 8;

// Hundredths at at-at+1 as a gain, when the record holds them.
double gainAt(const VoveBaseResult* record, size_t at) {
    if (!record || record->mData.size() < at + 2) return 0.0;
    // The low byte comes first, and the cast to int16_t restores the sign: 38 FF is 0xFF38, or
    // -200, which gives -2.0.
    return ancGainFromAnswer(static_cast<int16_t>(record->mData[at] | record->mData[at + 1] << 8));
}

std::shared_ptr<AncData> recordOf(const DazaruBaseTask& task) {
    // The record is looked up by the low 16 bits of the task's handle, the same key for reading
    // and for changing.
    return AncDataMap::getInstance().getAncData(static_cast<uint16_t>(task.mHandle));
}
}  // namespace

// Starts from default settings and fills in what the answers hold, so a missing or short answer
// leaves its fields at 0. In the status data, byte 0 is the filter, bytes 1 and 2 the gain and
// byte 3 the parameter.
AncSettings ancSettingsFromAnswers(const VoveBaseResult* status, const VoveBaseResult* passThru,
                                   const VoveBaseResult* image) {
    AncSettings r;
    if (status && !status->mData.empty()) r.mFilterId = status->mData[0];
    r.mAncGain = gainAt(status, 1);
    r.mPassThruGain = gainAt(passThru, 0);
    // The mode is not in the answers but derived from the filter, and it then picks the current
    // gain. Filter 9 gives mode 4, a PassThru mode, so mGain comes from the passthrough answer.
    r.mAncMode = ancModeOfFilter(r.mFilterId);
    switch (ancGainOfMode(r.mAncMode)) {
    case AncGain::Anc: r.mGain = r.mAncGain; break;
    case AncGain::PassThru: r.mGain = r.mPassThruGain; break;
    case AncGain::None: r.mGain = 0.0; break;
    }
    if (status && status->mData.size() > 3) r.mAncParam = status->mData[3];
    if (image && !image->mData.empty()) r.mNvImage = image->mData;
    return r;
}

GetAncSettingsTask::GetAncSettingsTask(uint16_t handle) : DazaruBaseTask(handle, kGetAncSettingsTaskRow) {}

void GetAncSettingsTask::genTaskCmdList() {
    // Clearing first keeps a repeated call from queuing the commands twice.
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    mStatusCmd = appendAgentCmd<GetAncStatusCmd>(*this, fields);
    mPassThruCmd = appendAgentCmd<GetPassThruGainCmd>(*this, fields);
    mNvCmd = appendAgentCmd<ReadAncNvCmd>(*this, fields);
}

std::shared_ptr<BaseMessage> GetAncSettingsTask::getResult() {
    // The new settings are built before the store lock is taken; assignSettings then swaps in the
    // whole set, so readers see no mix of old and new fields.
    const AncSettings reported = ancSettingsFromAnswers(resultOf(mStatusCmd), resultOf(mPassThruCmd), resultOf(mNvCmd));
    if (std::shared_ptr<AncData> record = recordOf(*this)) record->assignSettings(reported);
    return makeResult();
}

SetAncSettingsTask::SetAncSettingsTask(uint16_t handle, const AncSettings& settings, bool save)
    : DazaruBaseTask(handle, kSetAncSettingsTaskRow), mSettings(settings), mSave(save) {}

// The filter is returned even when the handle has no record. For mode 4 with a passthrough gain of
// 2.7, the record gets filter 9 and mGain 2.7, and its mAncGain stays as it was.
int32_t SetAncSettingsTask::updateAncData(uint32_t mode) {
    const uint32_t filter = ancFilterOfMode(mode);
    const AncGain gain = ancGainOfMode(mode);
    const AncSettings& asked = mSettings;
    if (std::shared_ptr<AncData> record = recordOf(*this)) {
        // The lambda runs under the store lock, so it must not call AncData methods that take the
        // lock again.
        record->updateSettings([&](AncSettings& s) {
            s.mAncMode = mode;
            s.mGain = gain == AncGain::Anc ? asked.mAncGain : gain == AncGain::PassThru ? asked.mPassThruGain : 0.0;
            if (gain == AncGain::Anc) s.mAncGain = asked.mAncGain;
            if (gain == AncGain::PassThru) s.mPassThruGain = asked.mPassThruGain;
            s.mFilterId = filter;
        });
    }
    return static_cast<int32_t>(filter);
}

void SetAncSettingsTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const MmiDeviceFields fields = readMmiDeviceFields(handle);
    mFilterId = updateAncData(mSettings.mAncMode);
    // Mode 0 and modes above 13 give filter 0. The off command is then the only one queued, and
    // mSave is not looked at.
    if (mFilterId == 0) {
        appendAgentCmd<SetAncOffCmd>(*this, fields);
        return;
    }
    const std::shared_ptr<AncData> record = recordOf(*this);
    // updateAncData has just put the gain chosen for the mode into the record; without a record
    // 0.0 is sent.
    const double gain = record ? record->settings().mGain : 0.0;
    appendAgentCmd<SetAncOnCmd>(*this, fields, static_cast<uint8_t>(mFilterId & 0xFF),
                                static_cast<uint8_t>(mSettings.mAncParam & 0xFF));
    appendAgentCmd<SetAncPassThruGainCmd>(*this, fields, ancSentGain(gain));
    if (!mSave) return;
    // The reclaim command is listed ahead of the save command. The name flag must be set before
    // the call below, because the braced list copies both objects.
    MmiCmdCopies reclaim = mmiCmdCopies<ReclaimMmiNvKeyCmd>(handle, "ReclaimMmiNvKeyCmd", kAncReclaimArgument);
    MmiCmdCopies save = mmiCmdCopies<SaveAncNvCmd>(handle, "SaveAncNvCmd");
    reclaim.nameWithoutHandle = save.nameWithoutHandle = true;
    appendAgentAndPartnerCmds(*this, fields, {reclaim, save});
}

// Nothing is stored here, since updateAncData changed the record when the commands were generated.
std::shared_ptr<BaseMessage> SetAncSettingsTask::getResult() { return makeResult(); }

GetAudioFeatureCapabilityCmd::GetAudioFeatureCapabilityCmd(uint16_t handle) : BaseVovePacket(handle) {
    mVoveCmdId = kAudioFeatureCapabilityCmdId;
    mName = mmiName("GetAudioFeatureCapabilityCmd", handle);
}

void GetAudioFeatureCapabilityCmd::genPacket(std::vector<uint8_t>& out) {
    mPayload = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    genRawVovePacket(out);
}

bool GetAudioFeatureCapabilityCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    // The largest size_t puts no practical limit on how much is kept; setFeatureCapability later
    // takes at most eight bytes.
    keepAnswerBytes(*this, kCapabilityOffset, std::numeric_limits<size_t>::max());
    return true;
}

GetAudioFeatureCapabilityTask::GetAudioFeatureCapabilityTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetAudioFeatureCapabilityTaskRow) {}

void GetAudioFeatureCapabilityTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendAgentCmd<GetAudioFeatureCapabilityCmd>(*this, readMmiDeviceFields(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> GetAudioFeatureCapabilityTask::getResult() {
    const VoveBaseResult* data = resultOf(mCmd);
    std::shared_ptr<AncData> record = recordOf(*this);
    // Without an answer the record keeps its earlier capabilities, or the defaults it was made
    // with.
    if (data && record) record->setFeatureCapability(data->mData);
    return makeResult();
}
