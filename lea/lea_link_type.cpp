/*
 * Reads and selects the dongle's link type, with the device's mDongleLinkMode as the shared state
 * between the two. A read keeps answer byte 7 in respParser; getResult then looks it up in a
 * table, updates the device and its FotaData, and calls the callback last. A set sends the task's
 * link type, or the device's mDongleLinkMode when the task still holds 0xFF. The set leaves
 * mDongleLinkMode as it was.
 */
#include "lea/lea_link_type.h"

#include <string>

#include "engine/answer_reader.h"
#include "engine/common_queries.h"
#include "engine/device_directory.h"
#include "engine/fota_data.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

constexpr size_t kLinkTypeOffset = 7;
constexpr int32_t kKeep = -1;

// What the dongle's answer makes of the device's dongle link type and of the FOTA-start link
// byte, by answer; other answers change neither.
struct LinkTypeMapping {
    int32_t dongleLinkType;  // or kKeep
    uint32_t fotaStartLink;
};
// The answer is the index, so the order of the rows matters. Answer 2 sets mDongleLinkMode to 2
// and mFotaMode to 1; answer 0 sets mFotaMode to 1 and keeps the link type.
constexpr LinkTypeMapping kLinkTypeMappings[] = {
    {kKeep, 1},
    {1, 2},
    {2, 1},
    {3, 2},
};
constexpr size_t kMappedAnswers = sizeof kLinkTypeMappings / sizeof kLinkTypeMappings[0];

}  // namespace

VoveLEAGetLinkType::VoveLEAGetLinkType(uint16_t handle) : LeaDongleCmd(handle, kVoveLEAGetLinkTypeRow) {}

bool VoveLEAGetLinkType::respParser(const std::vector<uint8_t>& frame) {
    if (!LeaDongleCmd::respParser(frame)) return false;
    AnswerReader answer(*this);
    uint8_t linkType = 0;
    if (!answer.u8(kLinkTypeOffset, linkType)) return false;
    keep({linkType});
    return true;
}

void VoveLEAGetLinkType::genPacket(std::vector<uint8_t>& out) { build({}, out); }

VoveLEASetLinkType::VoveLEASetLinkType(uint16_t handle) : LeaDongleCmd(handle, kVoveLEASetLinkTypeRow) {}

void VoveLEASetLinkType::genPacket(std::vector<uint8_t>& out) {
    if (mLinkType == kDeviceDongleLinkType) {
        const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle);
        if (device) {
            // The payload has one byte for the link type, so only the low eight bits of the stored
            // value are used.
            mLinkType = static_cast<uint8_t>(device->mDongleLinkMode.load() & 0xFF);
        } else {
            // 0xFF would select no link type on the dongle; take the one every device starts with.
            mLinkType = static_cast<uint8_t>(kInitialDongleLinkType);
            LogSinkRegistry::log(mHandle, 0,
                                 "tag = " + mName + ", step = genPacket(), warning = no device for handle " +
                                     queries::handleText(mHandle) + ", link type " +
                                     std::to_string(kInitialDongleLinkType) + " sent");
        }
    }
    build({mLinkType}, out);
}

LEAGetLinkTypeTask::LEAGetLinkTypeTask(uint16_t handle) : DazaruBaseTask(handle, kLEAGetLinkTypeTaskRow) {}

void LEAGetLinkTypeTask::genTaskCmdList() {
    mTaskCmdList.clear();
    mCmd = appendLeaCmd(*this, std::make_shared<VoveLEAGetLinkType>(static_cast<uint16_t>(mHandle)));
}

std::shared_ptr<BaseMessage> LEAGetLinkTypeTask::getResult() {
    auto result = makeResult();
    const uint16_t handle = static_cast<uint16_t>(mHandle);
    const std::shared_ptr<DeviceState> device = queries::deviceOf(handle, mName, "getResult()");
    const VoveBaseResult* record = resultOf(mCmd);
    // The tests run from left to right: a record must exist and hold a byte before that byte is
    // compared with the table size. An answer of 4 or more changes nothing.
    if (record && !record->mData.empty() && record->mData[0] < kMappedAnswers) {
        const LinkTypeMapping& mapping = kLinkTypeMappings[record->mData[0]];
        if (const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle))
            fota->mFotaMode = mapping.fotaStartLink;
        if (device && mapping.dongleLinkType != kKeep) device->mDongleLinkMode = mapping.dongleLinkType;
    }
    // Read back after the update, so log and callback get the value now in force. If the device
    // holds 3 and the answer is 0, they get 3; with no device they get 1. The callback runs even
    // when no record was filed.
    const int32_t linkType = device ? device->mDongleLinkMode.load() : kInitialDongleLinkType;
    LogSinkRegistry::log(handle, 2, "tag = " + mName + ", variable = LinkType: " + std::to_string(linkType));
    if (mLinkTypeCallback) mLinkTypeCallback(static_cast<uint8_t>(linkType & 0xFF));
    return result;
}

LEASetLinkTypeTask::LEASetLinkTypeTask(uint16_t handle) : DazaruBaseTask(handle, kLEASetLinkTypeTaskRow) {}

void LEASetLinkTypeTask::genTaskCmdList() {
    mTaskCmdList.clear();
    auto cmd = std::make_shared<VoveLEASetLinkType>(static_cast<uint16_t>(mHandle));
    // Copied before appendLeaCmd builds the frame; a 0xFF passed on here is what makes genPacket
    // consult the device.
    cmd->mLinkType = mLinkType;
    appendLeaCmd(*this, std::move(cmd));
}

std::shared_ptr<BaseMessage> LEASetLinkTypeTask::getResult() { return makeResult(); }
