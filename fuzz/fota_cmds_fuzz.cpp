// Feeds one arbitrary answer to every firmware-update and storage command. The answer is a
// heap block of its exact size, so any read past it is caught; the first byte also picks the
// adaptive mode, so the busy-bit path is reached.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/fota_data.h"
#include "fota/fota_cmds.h"
#include "fota/storage_cmds.h"
#include "fuzz/answer_table.h"

namespace {

constexpr uint16_t kHandle = 0x0000;

std::vector<std::function<std::shared_ptr<BaseVovePacket>()>> makers() {
    return {
        [] { return std::make_shared<VoveFotaInquiry>(kHandle); },
        [] { return std::make_shared<VoveCheckIntegrity>(kHandle); },
        [] { return std::make_shared<VoveCommit>(kHandle); },
        [] { return std::make_shared<VoveCancel>(kHandle); },
        [] { return std::make_shared<VoveStop>(kHandle); },
        [] { return std::make_shared<VoveStopInd>(kHandle); },
        [] { return std::make_shared<VoveFotaQueryState>(kHandle); },
        [] { return std::make_shared<VoveWriteState>(kHandle); },
        [] { return std::make_shared<VoveGetAgentClientVersion>(kHandle); },
        [] { return std::make_shared<VoveFotaStart>(kHandle); },
        [] { return std::make_shared<VoveStartTransaction>(kHandle); },
        [] { return std::make_shared<VoveFotaPing>(kHandle); },
        [] { return std::make_shared<VoveGetBattery>(kHandle); },
        [] { return std::make_shared<VoveDiffFlashPartitionEraseStorage>(kHandle); },
        [] { return answer_table::pageProgramOfTwoPages(kHandle); },
        [] { return std::make_shared<VoveGetStoragePartitionSHA256>(kHandle); },
        [] {
            auto p = std::make_shared<VoveStorageGetPartitionErasedStatus>(kHandle);
            p->mRole = 1;
            return p;
        },
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto kMakers = makers();
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(kHandle);
    fota->mFotaMode = size > 0 && (data[0] & 1) ? 2 : 1;
    fota->mFilePath = "no-such-image.bin";
    const std::vector<uint8_t> frame(data, data + size);
    for (const auto& make : kMakers) {
        std::shared_ptr<BaseVovePacket> packet = make();
        packet->respParser(frame);
    }
    return 0;
}
