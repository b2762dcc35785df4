/*
 * Reads the device's EQ state in stages, with the results gathered in the handle's PeqData. The
 * audio-path task initialises that record and stages the path's key, the settings task reads the
 * subset list and the running index, and the UI task loads a record for each custom category in
 * the list. The UI task depends on the list the settings task rebuilds, so it cannot run first.
 * With no custom category the settings task reports by itself and sets the UI stage to be skipped.
 */
#include "audio/peq_read_tasks.h"

#include <algorithm>

#include "audio/audio_cmds.h"
#include "engine/le_bytes.h"
#include "engine/common_queries.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

// The key bytes of the entry of pathId, reading only whole entries within the record.
std::vector<uint8_t> pathGroupKey(const std::vector<uint8_t>& record, uint16_t pathId) {
    // An empty result means that no entry was found, and getResult then takes the fallback.
    if (record.size() < 2 || std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; })) return {};
    const size_t count = le::load16(record.data());
    // The stored count is not enough on its own: entry 0 needs 6 bytes in the record, entry 1
    // needs 10.
    for (size_t i = 0; i < count && 2 + 4 * i + 4 <= record.size(); ++i) {
        const size_t at = 2 + 4 * i;
        // For path 1, the record 01 00 01 00 02 E4 gives the key bytes 02 E4.
        if (le::load16(&record[at]) == pathId) return {record[at + 2], record[at + 3]};
    }
    return {};
}

std::shared_ptr<BaseMessage> eqReadResult(const DazaruBaseTask& task, uint8_t allSettings) {
    const std::shared_ptr<PeqData> peq = peqDataOf(static_cast<uint16_t>(task.mHandle));
    auto result = task.makeResult();
    // Only the value 1 asks for all settings. value1 then holds their number; otherwise it holds
    // the running group index.
    if (allSettings == 1) {
        result->type = kAllEqSettingsResult;
        result->value1 = static_cast<double>(peq->getAllEqSettings().size());
    } else {
        result->type = kRunningEqSettingResult;
        result->value1 = peq->getRunningGroupIndex();
    }
    return result;
}

}  // namespace

// mNvKey is not the key the command reads; it is the group base key that getResult stages when the
// record has no entry for the path.
GetAudioPathTask::GetAudioPathTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetAudioPathTaskRow),
      mNvKey(peqNvKey(kAudioGroupBaseNvKey, queries::handleKvfsVersion(handle))) {}

void GetAudioPathTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    mCmd = appendBuilt(*this, makeRoutedCmd<ReadAudioPathCmd>(*this, peqDeviceRoute(handle).route));
}

std::shared_ptr<BaseMessage> GetAudioPathTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<PeqData> peq = peqDataOf(handle);
    LogSinkRegistry::logStep(handle, mName, "PEQ data init");
    // init() has to come before the setters below, so that it cannot undo what they store.
    peq->init();
    const VoveBaseResult* record = resultOf(mCmd);
    // The record is null when the command kept none, for instance after a zero-length answer; an
    // empty path then leads to the fallback.
    const std::vector<uint8_t> path = record ? record->mData : std::vector<uint8_t>();
    std::vector<uint8_t> key = pathGroupKey(path, peqDeviceRoute(handle).pathId);
    if (!key.empty()) {
        peq->setAudioPathData(std::move(key));
        peq->setAudioPathRecord(path);
        return makeResult();
    }
    LogSinkRegistry::logStep(handle, mName, "no A2DP audio path, use AUDIO_GROUP_BASE_NV");
    // One entry of path 0 whose value is the base record's key.
    const std::vector<uint8_t> base = le::bytes16(mNvKey);
    peq->setAudioPathData(base);
    // This has the layout pathGroupKey reads: key 0xE402 gives 01 00 00 00 02 E4.
    peq->setAudioPathRecord({0x01, 0x00, 0x00, 0x00, base[0], base[1]});
    return makeResult();
}

GetEqSettingsTask::GetEqSettingsTask(uint16_t handle, uint8_t allSettings)
    : DazaruBaseTask(handle, kGetEqSettingsTaskRow), mAllSettings(allSettings) {}

void GetEqSettingsTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const PeqDeviceRoute route = peqDeviceRoute(static_cast<uint16_t>(mHandle));
    appendBuilt(*this, makeRoutedCmd<ReadPeqSubsetCmd>(*this, route.route));
    auto index = makeRoutedCmd<GetPeqGrpIdxCmd>(*this, route.route);
    // The module id is set before appendBuilt because genPacket copies it into the payload, and
    // the answer is checked against it.
    index->mModuleId = route.moduleId;
    appendBuilt(*this, index);
}

std::shared_ptr<BaseMessage> GetEqSettingsTask::getResult() {
    const std::shared_ptr<PeqData> peq = peqDataOf(static_cast<uint16_t>(mHandle));
    // The entries must be rebuilt from the list just read before the loop below and the UI task
    // walk them.
    peq->rebuildSubsetList();
    const int32_t running = peq->getRunningGroupIndex();
    bool custom = false;
    for (const PeqSubsetEntry& entry : peq->getSubsetList()) {
        // Categories above 100 need their UI data, so they are left to the next task; the others
        // are recorded right here.
        if (entry.categoryId > 100) {
            custom = true;
            continue;
        }
        EqSettingRecord record;
        record.categoryId = entry.categoryId;
        // For these categories the category id itself is compared with the running index and
        // serves as the filing key, unlike the sequence number used in storeUiData.
        record.running = entry.categoryId == running ? 1 : 0;
        peq->setEqSetting(entry.categoryId, record);
    }
    if (custom) {
        // The UI task runs next and reports.
        mIsReportResult = false;
        return makeResult();
    }
    // Without a custom category the UI task would have nothing to load.
    mSkipStage = kPeqUiSkipStage;
    return eqReadResult(*this, mAllSettings);
}

GetEqUiSettingsTask::GetEqUiSettingsTask(uint16_t handle, uint8_t allSettings)
    : DazaruBaseTask(handle, kGetEqUiSettingsTaskRow), mAllSettings(allSettings) {}

void GetEqUiSettingsTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const PeqDeviceRoute route = peqDeviceRoute(handle);
    for (const PeqSubsetEntry& entry : peqDataOf(handle)->getSubsetList()) {
        if (entry.categoryId <= 100) continue;
        auto load = makeRoutedCmd<LoadPeqUiDataCmd>(*this, route.route);
        // Subtracting 0x1100 wraps in 16 bits to the UI data base 0xEF00: slot 2 gives 0xEF02,
        // which respParser turns back into category 103.
        load->mNvKey = static_cast<uint16_t>(static_cast<uint8_t>(entry.uiSlot & 0xFF) - 0x1100);
        appendBuilt(*this, load);
    }
}

// The loaded records were stored as their answers were parsed, so the count covers custom and
// other categories alike.
std::shared_ptr<BaseMessage> GetEqUiSettingsTask::getResult() { return eqReadResult(*this, mAllSettings); }
