// Reading and selecting the dongle's link type: the lists and names the dongle gives are those
// of the selected link type.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "lea/lea_dongle_cmd.h"

// A set request's link type that stands for the device's own dongle link type.
constexpr uint8_t kDeviceDongleLinkType = 0xFF;
// The dongle link type every device starts with.
constexpr int32_t kInitialDongleLinkType = 1;

inline constexpr LeaCmdRow kVoveLEAGetLinkTypeRow = {"VoveLEAGetLinkType", 0x2CB3, 8, 2000};
inline constexpr LeaCmdRow kVoveLEASetLinkTypeRow = {"VoveLEASetLinkType", 0x2CB2, 7, 2000};

// No payload; the answer's byte 7, the dongle's current link type, is the one record.
class VoveLEAGetLinkType final : public LeaDongleCmd {
public:
    explicit VoveLEAGetLinkType(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);
};

// One payload byte, the link type; kDeviceDongleLinkType is replaced by the device's dongle link
// type when the frame is built. The answer is the status alone.
class VoveLEASetLinkType final : public LeaDongleCmd {
public:
    explicit VoveLEASetLinkType(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mLinkType = kDeviceDongleLinkType;
};

inline constexpr TaskRow kLEAGetLinkTypeTaskRow = {"LEAGetLinkTypeTask", 92, 0, 15008};
inline constexpr TaskRow kLEASetLinkTypeTaskRow = {"LEASetLinkTypeTask", 87, 0, -1};

// Reads the dongle's link type into the device's dongle link type and the FOTA-start link byte
// of its FotaData.
class LEAGetLinkTypeTask final : public DazaruBaseTask {
public:
    // Called with the low byte of the dongle link type once it is updated. It runs on the
    // receive thread inside getResult while the control holds its mutex: it may only queue work.
    using LinkTypeCallback = std::function<void(uint8_t)>;

    explicit LEAGetLinkTypeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    LinkTypeCallback mLinkTypeCallback;
    std::shared_ptr<VoveLEAGetLinkType> mCmd;
};

// Selects a link type on the dongle; left at kDeviceDongleLinkType it selects the device's dongle
// link type as it is when the task starts.
class LEASetLinkTypeTask final : public DazaruBaseTask {
public:
    explicit LEASetLinkTypeTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mLinkType = kDeviceDongleLinkType;
};
