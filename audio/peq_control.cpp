/*
 * Turns EQ requests from the host API into queued tasks. execApi passes the request and the
 * handler rows to runApiHandlers; a handler checks the input and queues tasks on the control, and
 * those tasks do the device work. A refused request queues nothing and gets its result record from
 * refuse. The handlers keep no state of their own: they use what an earlier EQ read left in the
 * handle's PeqData, so selecting a group or saving one depends on that read.
 */
#include "audio/peq_control.h"

#include <cstdio>

#include "audio/eq_records.h"
#include "audio/peq_read_tasks.h"
#include "audio/peq_set_tasks.h"
#include "engine/codes.h"
#include "engine/hex_util.h"
#include "engine/result.h"
#include "mmi/mmi_task.h"

namespace {

// Categories up to 100 select a preset, 101 to 104 address the custom EQs, and higher ones are
// refused.
constexpr int32_t kLastPreset = 100;
constexpr int32_t kLastCustom = 104;
// As the payload's index, this asks to select a custom EQ that is already in the group list
// instead of sending new bands.
constexpr uint32_t kNoPayload = 0xFFFFFFFF;
constexpr int32_t kMaxBands = 10;
constexpr int32_t kEarbuds = 1;
constexpr int32_t kPartnerMissingResult = 1009;
constexpr int32_t kSetResult = kSetPeqGroupIndexTaskRow.resultType;

// ", step = doSetEQSettings, warning: <warning>" at level 0, then the refusal: STATUS_CANCEL,
// values 0, the message. It ends the API record.
void refuse(DazaruCommonControl& control, const char* warning, int32_t type, const char* message) {
    logControlLine(control, std::string(", step = doSetEQSettings, warning: ") + warning, 0);
    BaseMessage record;
    record.type = type;
    record.status = EngineStatus::Cancel;
    std::snprintf(record.message, sizeof record.message, "%s", message);
    control.updateResult(record);
}

void selectGroup(DazaruCommonControl& control, int32_t peqIndex) {
    logControlLine(control, ", variable = peqIndex: " + std::to_string(peqIndex));
    queueReportingTask<SetPeqGroupIndexTask>(control, peqIndex);
}

// Whether an EQ read has left what a save writes under: the PEQ NV key base, the group list's
// key and the list itself.
bool readBefore(const PeqData& peq) {
    // The key base stays 0 until init has found the device, and the other two fields start empty,
    // so a handle that was never read fails here.
    return peq.getCoefNvKeyBase() != 0 && peq.getBytes(PeqBytesField::GroupBaseKey).size() == 2 &&
           peq.getBytes(PeqBytesField::SubsetData).size() >= 2;
}

bool doGetEQSetting(DazaruCommonControl& control, const ApiInfo& info) {
    // One handler serves both read requests: GET_ALL_EQ_SETTINGS gives 1, the running-settings
    // request 0, and both EQ tasks get the same flag.
    const uint8_t allSettings = info.apiId == apiIdValue(ApiId::GET_ALL_EQ_SETTINGS) ? 1 : 0;
    control.addTask(std::make_shared<GetAudioPathTask>(control.mHandle));
    control.addTask(reportingTask<GetEqSettingsTask>(control.mHandle, allSettings));
    auto ui = reportingTask<GetEqUiSettingsTask>(control.mHandle, allSettings);
    control.addTask(ui);
    // The queue and the skip stage must refer to one task object, so the pointer is shared rather
    // than a second task made.
    control.addSkipTask(kPeqUiSkipStage, ui);
    return true;
}

bool doSetEQSetting(DazaruCommonControl& control, const ApiInfo& info) {
    const int32_t categoryId = apiParamToI32(info.param1);
    const int32_t saveOrNot = apiParamToI32(info.param2);
    logControlLine(control, ", input = eq_categoryId: " + std::to_string(categoryId), 1);
    logControlLine(control, ", input = eq_saveOrNot: " + std::to_string(saveOrNot), 1);

    EqPayload payload;
    // The payload must parse even when a preset is asked for, although its bands are not used in
    // that case.
    if (!eqPayloadFromBlock(info.data, payload)) {
        refuse(control, "payload is missing.", kSetResult, "SetEQSetting: payload is missing.");
        return false;
    }
    const MmiDeviceFields device = readMmiDeviceFields(control.mHandle);
    // A save on earbuds also goes to the partner (PartnerThenAgent below), so the partner has to
    // be present. Other device types, and requests that do not save, pass this check.
    if (device.deviceType == kEarbuds && saveOrNot == 1 && device.partnerExisting == 0) {
        refuse(control, "partner doesn't exist.", kPartnerMissingResult, "Please check partner connection status.");
        return false;
    }
    const std::shared_ptr<PeqData> peq = peqDataOf(control.mHandle);
    const int32_t peqIndex = peq->getSeqNumByCategoryId(categoryId);

    // A preset is only selected, whatever bands came with it. A category that is not in the group
    // list has no sequence number to select and is refused.
    if (categoryId <= kLastPreset) {
        if (peqIndex == -1) {
            refuse(control, "EQ index is invalid.", kSetResult, "Please set valid EQ index.");
            return false;
        }
        selectGroup(control, peqIndex);
        return true;
    }
    if (categoryId > kLastCustom) {
        refuse(control,
               "EQ index range is 0~104, and the eqPayload should not be null if index is 101~104.", kSetResult, "");
        return true;
    }
    if (payload.index == kNoPayload) {
        if (peqIndex == -1) {
            refuse(control, "EQ index is invalid.", kSetResult, "Please save EQ data first.");
            return false;
        }
        selectGroup(control, peqIndex);
        return true;
    }

    // A custom EQ with its bands: the record has ten band slots, and a save needs what a read
    // leaves behind (else it would write under an empty key and lose the device's presets).
    if (payload.bandCount > kMaxBands) {
        refuse(control, "band count is invalid.", kSetResult, "Please set valid EQ band count.");
        return false;
    }
    if (saveOrNot != 0 && !readBefore(*peq)) {
        refuse(control, "EQ settings are not read yet.", kSetResult, "Please get EQ settings first.");
        return false;
    }
    const EqParams params = eqPayloadToParams(payload);
    const PeqUiData ui = eqParamsToUiData(params);
    std::vector<uint8_t> coefBytes = coefParamsToBytes(peq->generateCoefficients(peq->getSampleRates(), ui));
    // Built while coefBytes is still filled: the save further down moves the bytes away.
    auto realtime = std::make_shared<RealtimeUpdatePeqTask>(control.mHandle, coefBytes);
    // 0 applies the bands without saving them, so the realtime task has to report the result
    // itself. Otherwise the reporting is left to the save task, which is queued after it.
    if (saveOrNot == 0) {
        realtime->mIsReportResult = true;
        control.addTask(realtime);
        return true;
    }
    control.addTask(realtime);
    PeqSave save;
    save.categoryId = categoryId;
    save.ui = ui;
    save.ext.categoryId = categoryId;
    save.ext.indexWord = payload.index;
    save.ext.sampleRate = payload.sampleRate;
    save.ext.bandCount = static_cast<uint16_t>(static_cast<int32_t>(params.bandCount));
    save.ext.masterGainX100 = hundredths(static_cast<double>(params.masterGain));
    save.coefBytes = std::move(coefBytes);
    save.copyMode = device.deviceType == kEarbuds ? PeqCopyMode::PartnerThenAgent : PeqCopyMode::DeviceOnly;
    // A custom EQ already in the list keeps its sequence number. A new one goes after the last
    // group: sequence numbers start at 1, so with three groups listed it gets 4.
    save.seqNum = peqIndex != -1 ? peqIndex : static_cast<int32_t>(peq->getSubsetList().size()) + 1;
    queueReportingTask<SavePeqDataTask>(control, std::move(save));
    return true;
}

}  // namespace

const std::vector<ApiHandlerRow>& peqApiHandlers() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::GET_ALL_EQ_SETTINGS, "doGetEQSetting", "step", doGetEQSetting},
        {ApiId::GET_RUNNING_EQ_SETTINGS, "doGetEQSetting", "step", doGetEQSetting},
        {ApiId::SET_EQ_SETTINGS, "doSetEQSetting", "step", doSetEQSetting},
    };
    return rows;
}

DazaruPeqControl::DazaruPeqControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::Peq);
    mTag = "DazaruPeqControl(" + uint16ToHex(handle, false) + ")";
}

DazaruPeqControl::~DazaruPeqControl() = default;

bool DazaruPeqControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

bool DazaruPeqControl::execApi(ApiInfo info) { return runApiHandlers(*this, peqApiHandlers(), info); }
