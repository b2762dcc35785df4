#include "mmi/module_setting_cmd.h"

#include <memory>

#include "engine/answer_reader.h"
#include "mmi/mmi_task.h"

namespace {
constexpr uint32_t kGetMinLength = 10;
constexpr uint32_t kGetWordMinLength = 11;
constexpr uint32_t kSetMinLength = 9;
constexpr size_t kModuleOffset = 7;
constexpr size_t kDataOffset = 9;

void pushWord(std::vector<uint8_t>& bytes, uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
}

std::vector<uint8_t>& storeAndBuild(BaseVovePacket& packet, std::vector<uint8_t> payload, std::vector<uint8_t>& out) {
    packet.mPayload = std::move(payload);
    packet.genRawVovePacket(out);
    return out;
}

bool moduleMatches(BaseVovePacket& packet, uint16_t module) {
    return answerWordIs(packet, kModuleOffset, module, "check module id fail!");
}
}  // namespace

std::vector<uint8_t>& genOneWordPacket(BaseVovePacket& packet, uint16_t param, std::vector<uint8_t>& out) {
    std::vector<uint8_t> payload;
    pushWord(payload, param);
    return storeAndBuild(packet, std::move(payload), out);
}

std::vector<uint8_t>& genWordAndBytePacket(BaseVovePacket& packet, uint16_t param, uint8_t value,
                                           std::vector<uint8_t>& out) {
    std::vector<uint8_t> payload;
    pushWord(payload, param);
    payload.push_back(value);
    return storeAndBuild(packet, std::move(payload), out);
}

ModuleGetSettingCmd::ModuleGetSettingCmd(uint16_t handle, uint16_t module, const char* className,
                                         ModuleValueForm form)
    : BaseVovePacket(handle), mModule(module), mForm(form) {
    mVoveCmdId = kGetModuleSettingCmdId;
    mMinRespLength = form == ModuleValueForm::Word ? kGetWordMinLength : kGetMinLength;
    mName = mmiName(className, handle);
}

std::vector<uint8_t>& ModuleGetSettingCmd::genPacket(std::vector<uint8_t>& out) {
    return genOneWordPacket(*this, mModule, out);
}

bool ModuleGetSettingCmd::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame)) return false;
    if (!moduleMatches(*this, mModule)) return false;
    AnswerReader answer(*this);

    // The minimum length covers the data of the family's own packets; a derived packet that
    // lowers it still never reads past the answer.
    std::vector<uint8_t> data;
    uint8_t byte = 0;
    uint16_t enabled = 0;
    switch (mForm) {
    case ModuleValueForm::Byte:
        if (!answer.u8(kDataOffset, byte)) return false;
        data.assign(1, byte);
        break;
    case ModuleValueForm::Word:
        if (!answer.bytes(kDataOffset, 2, data)) return false;
        break;
    case ModuleValueForm::PowerOff:
        // Enable word at 9-10, and the time at 11-12 only when enabled.
        if (!answer.u16le(kDataOffset, enabled)) return false;
        if (enabled == 0)
            data.assign(1, 0);
        else if (!answer.bytes(kDataOffset + 2, 2, data))
            return false;
        break;
    }
    auto record = std::make_shared<VoveBaseResult>();
    record->mData = std::move(data);
    addResult(std::move(record));
    return true;
}

ModuleSetSettingCmd::ModuleSetSettingCmd(uint16_t handle, uint16_t module, const char* className)
    : BaseVovePacket(handle), mModule(module) {
    mVoveCmdId = kSetModuleSettingCmdId;
    mMinRespLength = kSetMinLength;
    mName = mmiName(className, handle);
}

bool ModuleSetSettingCmd::respParser(const std::vector<uint8_t>& frame) {
    return BaseVovePacket::respParser(frame) && moduleMatches(*this, mModule);
}

std::vector<uint8_t>& ModuleSetSettingCmd::genSetPacket(ModuleValueForm form, int64_t value,
                                                        std::vector<uint8_t>& out) {
    switch (form) {
    case ModuleValueForm::Byte:
        return genWordAndBytePacket(*this, mModule, static_cast<uint8_t>(value & 0xFF), out);
    case ModuleValueForm::Word: {
        std::vector<uint8_t> payload;
        pushWord(payload, mModule);
        pushWord(payload, static_cast<uint16_t>(value & 0xFFFF));
        return storeAndBuild(*this, std::move(payload), out);
    }
    case ModuleValueForm::PowerOff:
    default: {
        // The device field holds 16 bits; the enable word follows the whole value.
        std::vector<uint8_t> payload;
        pushWord(payload, mModule);
        pushWord(payload, value > 0 ? 1 : 0);
        pushWord(payload, static_cast<uint16_t>(value & 0xFFFF));
        return storeAndBuild(*this, std::move(payload), out);
    }
    }
}
