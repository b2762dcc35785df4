// Device side of the device-information, renaming, battery and MMI-state commands: an agent
// earbud (or headset) answering on the channel it was addressed on, and a partner earbud
// reached through the agent's relay (0x0D01).
//
//   auto dev = sim::SimDevice::create(0x1234, 0x5678);
//   sim::DevInfoSim info(dev);
//   info.update([](sim::DevInfoSim& s) { s.agent.nv[0xF203] = {'S', 't', 'u', 'd', 'i', 'o'}; });
//   info.install();
//
// Commands served: 0x0A0C NV read and 0x0A0D NV write from each earbud's NV store (an unknown
// key reads with status 1 and no data; a key holding no bytes reads as data length 0), 0x1C07
// firmware version and 0x0CD6 battery of the role the payload names (both answered by the
// agent, as indications), 0x2C80 MMI state (the state where other answers have their status),
// and 0x0D01 relays of NV reads and writes to the partner. A missing partner answers nothing:
// relays, and version or battery questions about role 1, stay unanswered.
//
// Built from the byte layouts alone, with nothing of the library's packet code. The handlers
// point at this object: keep it alive while the device carries traffic.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sim/sim_device.h"

namespace sim {

struct DevInfoEarbud {
    std::map<uint16_t, Bytes> nv;
    std::string fwVersion;
    uint8_t battery = 100;
};

struct NvWrite {
    bool partner;
    uint16_t key;
    Bytes data;
};

class DevInfoSim {
public:
    explicit DevInfoSim(std::shared_ptr<SimDevice> device);

    // Registers the handlers (replacing any earlier ones of these command ids).
    void install();
    // Registers only the firmware-version and battery handlers, for a device whose NV reads,
    // MMI state and relays another simulator serves.
    void installVersionAndBattery();
    // Changes the state under the lock that the handlers take.
    void update(const std::function<void(DevInfoSim&)>& change);

    // An earbud holding names, firmware information (two 20-byte pieces) and the address.
    static DevInfoEarbud earbud(const std::string& defaultName, const std::string& userName,
                                const std::string& fwInfo1, const std::string& fwInfo2, const Bytes& address,
                                const std::string& fwVersion, uint8_t battery);
    // The address NV item: ten bytes of other data, then the six address bytes.
    static Bytes addressItem(const Bytes& address);

    DevInfoEarbud agent;
    DevInfoEarbud partner;
    bool partnerPresent = true;
    uint8_t mmiState = 0;
    bool shortMmiAnswer = false;  // answers 05 5B 02 00 80 2C, without the state byte
    int batteryWrongRoleAnswers = 0;  // this many battery answers name the other side's role

    std::vector<NvWrite> writes() const;
    // Every 0x0A0C read key in order, with whether it went to the partner.
    std::vector<std::pair<bool, uint16_t>> reads() const;

private:
    Bytes nvRead(DevInfoEarbud& node, bool toPartner, const Bytes& payload);
    Bytes nvWrite(DevInfoEarbud& node, bool toPartner, const Bytes& payload);
    void onFrame(SimDevice& d, const SimFrame& f);

    std::weak_ptr<SimDevice> device_;
    mutable std::recursive_mutex mutex_;
    std::vector<NvWrite> writes_;
    std::vector<std::pair<bool, uint16_t>> reads_;
};

}  // namespace sim
