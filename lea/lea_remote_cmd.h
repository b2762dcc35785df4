// What a host asks the dongle to do with one remote device: scan for devices, connect or
// disconnect one, report one's status, forget a paired one, and read or select the remote
// device that carries the audio. The status answer and the removal keep the local device's
// remote-device list in line with the dongle.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base_task.h"
#include "lea/lea_dongle_cmd.h"
#include "engine/lea_status_result.h"

// The connect answer and the dongle's connection indication share this id; only the answer
// (type 0x5B) is the command's.
constexpr uint16_t kLeaConnectCmdId = 0x2C92;
// The active device is read and selected with one id; the operation byte tells them apart.
constexpr uint16_t kLeaActiveDevCmdId = 0x2C95;

inline constexpr LeaCmdRow kVoveLEAScanRow = {"VoveLEAScan", 0x2C90, 7, 2000};
inline constexpr LeaCmdRow kVoveLEAConnectRow = {"VoveLEAConnect", kLeaConnectCmdId, 7, 9000};
inline constexpr LeaCmdRow kVoveLEAGetDeviceStatusRow = {"VoveLEAGetDeviceStatus", 0x2C93, 7, 2000};
inline constexpr LeaCmdRow kVoveLEARemovePairedRecordRow = {"VoveLEARemovePairedRecord", 0x2C97, 7, 2000};
inline constexpr LeaCmdRow kVoveLEAGetActiveDevRow = {"VoveLEAGetActiveDev", kLeaActiveDevCmdId, 7, 2000};
inline constexpr LeaCmdRow kVoveLEASwitchActiveDevRow = {"VoveLEASwitchActiveDev", kLeaActiveDevCmdId, 7, 2000};

// Payload: the scan byte (1 start, 0 stop) and the duration, little-endian. The status alone
// answers.
class VoveLEAScan final : public LeaDongleCmd {
public:
    explicit VoveLEAScan(uint16_t handle);
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mScan = 1;
    uint16_t mDuration = 10;
};

// What an accepted connect answer (echo 1) files; the tasks do not read it.
class LEAConnectResult : public VoveBaseResult {
public:
    uint8_t mFlag = 1;
    std::vector<uint8_t> mAddress;
    uint32_t mReserved = 0;
};

// Payload: the flag (1 connect, 0 disconnect) and the address. The answer echoes the flag
// (byte 7) and names the address acted on (bytes 8-14); an answer for another address is
// refused.
class VoveLEAConnect final : public LeaDongleCmd {
public:
    explicit VoveLEAConnect(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mFlag = 1;
    std::vector<uint8_t> mAddress = std::vector<uint8_t>(kLeaAddressLength, 0);
};

// Payload: the address. Only the status byte escapes the base check: 0 a known device (its
// address, remote id and two status bytes follow), 0xFF one the dongle does not know; any other
// status still files the record but leaves the command unsuccessful, so it is resent. An answer
// that names another device answers another command asking at the same time: it is refused.
class VoveLEAGetDeviceStatus final : public LeaDongleCmd {
public:
    explicit VoveLEAGetDeviceStatus(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    std::vector<uint8_t> mAddress;
    // The answer taken named a device the dongle knows.
    bool mKnownDevice = false;
};

// Payload: the address. An answer naming it removes that remote device from the list.
class VoveLEARemovePairedRecord final : public LeaDongleCmd {
public:
    explicit VoveLEARemovePairedRecord(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    std::vector<uint8_t> mAddress = std::vector<uint8_t>(kLeaAddressLength, 0);
};

// Payload 00 FF; the answer echoes 00 and holds the active device's id (byte 8).
class VoveLEAGetActiveDev final : public LeaDongleCmd {
public:
    explicit VoveLEAGetActiveDev(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);
};

// Payload 01 and the device id; the answer echoes 01.
class VoveLEASwitchActiveDev final : public LeaDongleCmd {
public:
    explicit VoveLEASwitchActiveDev(uint16_t handle);
    bool respParser(const std::vector<uint8_t>& frame) override;
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mDeviceId = 0xFF;
};

inline constexpr TaskRow kLEAScanTaskRow = {"LEAScanTask", 80, 0, -1};
inline constexpr TaskRow kLEAGetDeviceStatusTaskRow = {"LEAGetDeviceStatusTask", 83, 0, 15004};
inline constexpr TaskRow kLEARemovePairedRecordTaskRow = {"LEARemovePairedRecordTask", 91, 0, 15007};
inline constexpr TaskRow kLEAGetActiveDevTaskRow = {"LEAGetActiveDevTask", 85, 0, 15005};
inline constexpr TaskRow kLEASwitchActiveDevTaskRow = {"LEASwitchActiveDevTask", 86, 0, 15005};

class LEAScanTask final : public DazaruBaseTask {
public:
    explicit LEAScanTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mScan = 1;
    uint16_t mDuration = 10;
};

// A connect and a disconnect differ only in their flag, type and result type.
struct LeaConnectTaskRow {
    TaskRow task;
    uint8_t flag;
};
inline constexpr LeaConnectTaskRow kLEAConnectTaskRow = {{"LEAConnectTask", 81, 0, 15002}, 1};
inline constexpr LeaConnectTaskRow kLEADisconnectTaskRow = {{"LEADisconnectTask", 82, 0, 15003}, 0};

class LeaConnectionTask : public DazaruBaseTask {
public:
    LeaConnectionTask(uint16_t handle, const LeaConnectTaskRow& row);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mFlag;
    std::vector<uint8_t> mAddress;
};

template <const LeaConnectTaskRow& Row>
class LeaConnectionTaskOf final : public LeaConnectionTask {
public:
    explicit LeaConnectionTaskOf(uint16_t handle) : LeaConnectionTask(handle, Row) {}
};

using LEAConnectTask = LeaConnectionTaskOf<kLEAConnectTaskRow>;
using LEADisconnectTask = LeaConnectionTaskOf<kLEADisconnectTaskRow>;

// Applies the dongle's report to the remote-device list and reports the address (the one asked
// about when no record was filed); then the follow-up, if any.
class LEAGetDeviceStatusTask final : public DazaruBaseTask {
public:
    // Runs on the receive thread inside getResult while the control holds its mutex, after the
    // list was updated: it may only queue work.
    using DeviceStatusCallback = std::function<void()>;

    explicit LEAGetDeviceStatusTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::vector<uint8_t> mAddress;
    DeviceStatusCallback mOnDeviceStatus;
    std::shared_ptr<VoveLEAGetDeviceStatus> mCmd;
};

class LEARemovePairedRecordTask final : public DazaruBaseTask {
public:
    explicit LEARemovePairedRecordTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::vector<uint8_t> mAddress;
};

// Value 1 the active device's id.
class LEAGetActiveDevTask final : public DazaruBaseTask {
public:
    explicit LEAGetActiveDevTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveLEAGetActiveDev> mCmd;
};

// Value 1 the id selected; the answer carries none.
class LEASwitchActiveDevTask final : public DazaruBaseTask {
public:
    explicit LEASwitchActiveDevTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint8_t mDeviceId = 0xFF;
};
