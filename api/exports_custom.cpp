// Request exports of the host's raw channels: NV read and write, custom commands.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "audio/le_bytes.h"
#include "engine/api_record.h"
#include "engine/common_control.h"

static_assert(sizeof(DzCustomNvData) == kApiCustomBlockSize && sizeof(DzCustomCommand) == kApiCustomBlockSize,
              "custom records are their blocks");

namespace {

using exports::withDevice;

// The length field and as many data bytes as it names, never more than the record holds; the
// handler refuses a length above what the record holds.
void putData(std::vector<uint8_t>& block, size_t lengthAt, uint16_t length, const uint8_t* data) {
    le::store16(&block[lengthAt], length);
    const size_t n = std::min<size_t>(length, kApiCustomDataSize);
    std::copy(data, data + n, block.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2));
}

void queueCustom(DazaruBaseDevice& device, ApiId apiId, std::vector<uint8_t> block) {
    device.queueApiRecord(apiId, ControlKind::Common, 0, 0, std::move(block));
}

}  // namespace

void CustomReadNvEx(uint16_t handle, DzCustomNvData record) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = record.routeType;
        le::store16(&block[2], record.nvId);
        queueCustom(d, ApiId::UNNAMED_79, std::move(block));
    });
}

void CustomWriteNvEx(uint16_t handle, DzCustomNvData record) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = record.routeType;
        le::store16(&block[2], record.nvId);
        putData(block, 4, record.length, record.data);
        queueCustom(d, ApiId::UNNAMED_80, std::move(block));
    });
}

void SendCustomCommandEx(uint16_t handle, DzCustomCommand command) {
    withDevice(__func__, handle, [&](DazaruBaseDevice& d) {
        std::vector<uint8_t> block(kApiCustomBlockSize, 0);
        block[0] = command.routeType;
        putData(block, 2, command.length, command.data);
        block[kApiCustomBlockSize - 2] = command.answerType;
        queueCustom(d, ApiId::UNNAMED_81, std::move(block));
    });
}

void CustomCommandReceiverStopEx(uint16_t handle) {
    withDevice(__func__, handle, [](DazaruBaseDevice& d) {
        if (std::shared_ptr<DazaruCommonControl> common = d.getCommonControl()) common->mCustomCmdReceiving = 0;
    });
}
