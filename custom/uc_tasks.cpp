#include "custom/uc_tasks.h"

#include <algorithm>

#include "engine/common_queries.h"

namespace {
constexpr size_t kHostNameHeader = 11;  // 7 header bytes, the u32 name length
constexpr size_t kNameLengthAt = 7;
}  // namespace

void fillUcCmd(BaseVovePacket&, uint8_t, uint16_t, uint8_t) {}

void fillUcCmd(ValuePacket& cmd, uint8_t value, uint16_t, uint8_t) { cmd.mValue = value; }

void fillUcCmd(SetNotificationActivationPacket& cmd, uint8_t value, uint16_t word, uint8_t) {
    cmd.mSubId = value;
    cmd.mActivationValue = word;
}

void fillUcCmd(SetLoopbackDataPacket& cmd, uint8_t value, uint16_t word, uint8_t last) {
    cmd.mFirst = value;
    cmd.mValue = word;
    cmd.mLast = last;
}

uint32_t ucRouteType(UcRoute route, uint16_t handle, const std::string& taskName) {
    return route == UcRoute::Local ? 0 : queries::queryRecipient(handle, taskName);
}

std::shared_ptr<BaseMessage> ucResult(const DazaruBaseTask& task, UcResult result, const VoveBaseResult* record) {
    switch (result) {
    case UcResult::Default: break;
    case UcResult::FirstByte: return task.makeResult(queries::firstByte(record));
    case UcResult::Bytes: return bytesResult(task, record);
    case UcResult::EchoThenBytes: {
        if (!record || record->mData.empty()) break;
        const std::vector<uint8_t>& kept = record->mData;
        auto r = task.makeResult(kept[0]);
        std::copy_n(kept.begin() + 1, std::min(kept.size() - 1, sizeof r->message), r->message);
        return r;
    }
    }
    return task.makeResult();
}

uint32_t countHostNameRecords(const std::vector<uint8_t>& bytes) {
    uint32_t count = 0;
    uint64_t offset = 0;
    while (offset < bytes.size()) {
        ++count;
        if (bytes.size() - offset < kHostNameHeader) break;
        const uint8_t* at = bytes.data() + offset + kNameLengthAt;
        const uint32_t nameLength = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                    static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        offset += kHostNameHeader + uint64_t{nameLength};
    }
    return count;
}

GetMultiHostNameTask::GetMultiHostNameTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetMultiHostNameTaskRow), mRouteType(ucRouteType(UcRoute::Device, handle, mName)) {}

void GetMultiHostNameTask::genTaskCmdList() {
    auto none = [](BaseVovePacket&) {};
    mLeCmd = appendTaskCmd<VoveGetLEDeviceName>(*this, mRouteType, none);
    mEdrCmd = appendTaskCmd<VoveGetEDRDeviceName>(*this, mRouteType, none);
}

std::shared_ptr<BaseMessage> GetMultiHostNameTask::getResult() {
    std::vector<uint8_t> joined;
    for (const VoveBaseResult* record : {queries::recordOrWarn(*this, mLeCmd), queries::recordOrWarn(*this, mEdrCmd)})
        if (record) joined.insert(joined.end(), record->mData.begin(), record->mData.end());
    auto result = makeResult(static_cast<double>(joined.size()) + 1);
    result->message[0] = static_cast<char>(countHostNameRecords(joined) & 0xFF);
    std::copy_n(joined.begin(), std::min(joined.size(), sizeof result->message - 1), result->message + 1);
    return result;
}
