// Offers one arbitrary answer to one command of the table and to the task that reads it back:
// the first two bytes pick the row, the third how the answer is made (bit 0: the status byte
// as given rather than 0; bit 1: an update in its adaptive mode, so the busy-bit path is
// reached; bits 2 and 3: the device the commands are for); the rest is the answer after the command id, so its length and bytes are arbitrary
// while its type and id are the command's own. The answer is a heap block of its exact size.
#include <cstdint>
#include <memory>

#include "engine/fota_data.h"
#include "fuzz/answer_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const auto& rows = answer_table::rows();
    const answer_table::Row& row = rows[static_cast<size_t>(data[0] | data[1] << 8) % rows.size()];
    const bool statusAsGiven = data[2] & 1;
    std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(answer_table::kHandle);
    fota->mFotaMode = (data[2] & 2) ? 2 : 1;
    answer_table::DeviceSetup device((data[2] >> 2) % answer_table::kDeviceSetups);
    answer_table::offer(row, data + 3, size - 3, !statusAsGiven);
    return 0;
}
