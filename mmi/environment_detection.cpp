#include "mmi/environment_detection.h"

namespace {
constexpr size_t kTypeOffset = 7;
constexpr size_t kRecordOffset = 8;
constexpr size_t kInfoRecordLength = 9;

int16_t signedAt(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }
double hundredthsAt(const std::vector<uint8_t>& b, size_t at) { return (b[at] | b[at + 1] << 8) / 100.0; }
}  // namespace

EdPacket::EdPacket(uint16_t handle, const EdCmdRow& row, uint8_t subCommand)
    : BaseVovePacket(handle),
      mHasSubCommand(row.hasSubCommand),
      mSubCommand(subCommand),
      mRecordLength(row.recordLength) {
    mVoveCmdId = row.cmdId;
    mMinRespLength = row.minRespLength;
    mName = mmiName(row.name, handle);
}

void EdPacket::genPacket(std::vector<uint8_t>& out) {
    mPayload = {mTypeByte};
    if (mHasSubCommand) mPayload.push_back(mSubCommand);
    genRawVovePacket(out);
}

bool EdPacket::respParser(const std::vector<uint8_t>& frame) {
    if (!BaseVovePacket::respParser(frame) || !answerByteIs(*this, kTypeOffset, mTypeByte, "check type fail!"))
        return false;
    if (mRecordLength != 0) keepAnswerBytes(*this, kRecordOffset, mRecordLength);
    return true;
}

EdDataMap& EdDataMap::getInstance() {
    static EdDataMap instance;
    return instance;
}

void EdDataMap::replace(EdData& record, const EdData& values) {
    std::lock_guard<std::mutex> lock(mRecords.mutex());
    record = values;
}

EdData EdDataMap::copyOf(const EdData& record) const {
    std::lock_guard<std::mutex> lock(mRecords.mutex());
    return record;
}

EdData edDataFromAnswer(const std::vector<uint8_t>& r, uint8_t agentChannel) {
    EdData data;
    if (r.size() < kInfoRecordLength) return data;
    data.mEdValue1 = hundredthsAt(r, 0);
    data.mEdValue2 = hundredthsAt(r, 2);
    data.mEdByte = r[4];
    const int32_t first = signedAt(r, 5);
    const int32_t second = signedAt(r, 7);
    data.mChannel0Value = agentChannel == 0 ? first : second;
    data.mChannel1Value = agentChannel == 0 ? second : first;
    return data;
}

GetEnvironmentDetectionInfoTask::GetEnvironmentDetectionInfoTask(uint16_t handle)
    : DazaruBaseTask(handle, kGetEnvironmentDetectionInfoTaskRow) {}

void GetEnvironmentDetectionInfoTask::genTaskCmdList() {
    mTaskCmdList.clear();
    const MmiDeviceFields fields = readMmiDeviceFields(static_cast<uint16_t>(mHandle));
    appendAgentCmd<GetEnvironmentDetectionStatusCmd>(*this, fields);
    mInfoCmd = appendAgentCmd<GetEnvironmentDetectionInfoCmd>(*this, fields);
}

std::shared_ptr<BaseMessage> GetEnvironmentDetectionInfoTask::getResult() {
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const VoveBaseResult* record = resultOf(mInfoCmd);
    // The information command keeps its nine bytes whenever it accepts an answer.
    if (record && record->mData.size() >= kInfoRecordLength) {
        EdDataMap& store = EdDataMap::getInstance();
        if (std::shared_ptr<EdData> data = store.getEdData(handle))
            store.replace(*data, edDataFromAnswer(record->mData, readMmiDeviceFields(handle).agentChannel));
    }
    return makeResult();
}
