#include "custom/custom_api.h"

#include <cstdint>
#include <string>

#include "audio/le_bytes.h"
#include "custom/custom_tasks.h"
#include "engine/api_record.h"

namespace {

constexpr int32_t kWriteNvResult = 20006;
constexpr int32_t kCustomVoveResult = 20007;
// A frame holds at least the start byte, type, length and command id.
constexpr size_t kMinCustomFrame = 6;

uint16_t blockU16(const std::vector<uint8_t>& block, size_t at) { return le::load16(&block[at]); }

// The data of a custom block: length at lengthAt, the bytes after it. The row has checked the
// block's size; the length is checked by the caller.
std::vector<uint8_t> blockData(const std::vector<uint8_t>& block, size_t lengthAt) {
    const auto first = block.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2);
    return std::vector<uint8_t>(first, first + blockU16(block, lengthAt));
}

bool doCustomReadNv(DazaruCommonControl& c, const ApiInfo& info) {
    auto task = reportingTask<CustomReadNVTask>(c.mHandle);
    task->mRouteType = info.data[0];
    task->mNvId = blockU16(info.data, 2);
    c.addTask(task);
    return true;
}

bool doCustomWriteNv(DazaruCommonControl& c, const ApiInfo& info) {
    // Half a value in an NV key is a corrupted value: a longer one is refused, not cut.
    if (blockU16(info.data, 4) > kApiCustomDataSize)
        return rejectRequest(c, "doCustomWriteNv", "data length above 1024", kWriteNvResult,
                             "CustomWriteNv: data length above 1024.");
    auto task = reportingTask<CustomWriteNVTask>(c.mHandle);
    task->mRouteType = info.data[0];
    task->mNvId = blockU16(info.data, 2);
    task->mData = blockData(info.data, 4);
    c.addTask(task);
    return true;
}

bool doCustomVove(DazaruCommonControl& c, const ApiInfo& info) {
    const uint16_t length = blockU16(info.data, 2);
    if (length > kApiCustomDataSize)
        return rejectRequest(c, "doCustomVove", "command length above 1024", kCustomVoveResult,
                             "CustomVove: command length above 1024.");
    if (length < kMinCustomFrame)
        return rejectRequest(c, "doCustomVove", "command shorter than 6 bytes", kCustomVoveResult,
                             "CustomVove: command shorter than 6 bytes.");
    auto task = reportingTask<CustomVoveTask>(c.mHandle);
    task->mRouteType = info.data[0];
    task->mHostFrame = blockData(info.data, 2);
    task->mExpectedType = info.data[kApiCustomBlockSize - 2];
    c.addTask(task);
    c.mCustomCmdReceiving = 1;
    return true;
}

}  // namespace

const std::vector<ApiHandlerRow>& customApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::UNNAMED_79, "doCustomReadNv", "step", doCustomReadNv, kApiCustomBlockSize},
        {ApiId::UNNAMED_80, "doCustomWriteNv", "step", doCustomWriteNv, kApiCustomBlockSize},
        {ApiId::UNNAMED_81, "doCustomVove", "state", doCustomVove, kApiCustomBlockSize},
    };
    return rows;
}
