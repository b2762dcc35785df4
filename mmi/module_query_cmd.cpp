#include "mmi/module_query_cmd.h"

#include "mmi/mmi_task.h"
#include "mmi/module_setting_cmd.h"

namespace {
constexpr size_t kModuleOffset = 6;
constexpr uint32_t kStatusOffset = 8;
constexpr size_t kDataOffset = 9;
}  // namespace

ModuleQueryPacket::ModuleQueryPacket(uint16_t handle, const ModuleQueryRow& row)
    : BaseVovePacket(handle), mModule(row.module), mMostData(row.mostData) {
    mVoveCmdId = kModuleQueryCmdId;
    mMinRespLength = row.minRespLength;
    mStatusIndex = kStatusOffset;
    mName = mmiName(row.name, handle);
}

void ModuleQueryPacket::genPacket(std::vector<uint8_t>& out) { genOneWordPacket(*this, mModule, out); }

bool ModuleQueryPacket::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) || !answerWordIs(*this, kModuleOffset, mModule, "check module id fail!"))
        return false;
    keepAnswerBytes(*this, kDataOffset, mMostData);
    return true;
}
