#include "custom/vove_read_nv.h"

VoveReadNV::VoveReadNV(uint16_t handle) : NvReadPacket(handle) {
    mName = "VoveReadNV(" + queries::handleText(handle) + ")";
    mMinRespLength = 11;
    mNoStatusByte = true;
    mNvKey = 0x1002;
}

bool VoveReadNV::respParser(const std::vector<uint8_t>& frame) { return parseNvAnswer(frame); }
