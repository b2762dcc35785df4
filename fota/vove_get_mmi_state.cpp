#include "fota/vove_get_mmi_state.h"

#include <memory>

#include "engine/hex_util.h"

VoveGetMmiState::VoveGetMmiState(uint16_t handle) : BaseFotaVovePacket(handle) {
    mName = "VoveGetMmiState(" + uint16ToHex(handle, false) + ")";
    mVoveCmdId = 0x2C80;
    mTimeout = 9000;
    mNoStatusByte = true;
    mMinRespLength = 7;
    mResultType = 0x138A;
}

bool VoveGetMmiState::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseFotaVovePacket::respParser(frame)) return false;
    auto record = std::make_shared<VoveBaseResult>();
    record->mData.push_back(mPureResp[6]);  // the minimum length keeps byte 6 present
    addResult(record);
    return true;
}
