#include "tests/sim/device_info_service.h"

namespace sim {

namespace {
constexpr uint16_t kFwVersion = 0x1C07;
constexpr uint16_t kBattery = 0x0CD6;

Bytes padded(const std::string& text, size_t n) {
    Bytes b(text.begin(), text.end());
    b.resize(n, 0x00);
    return b;
}

// Answer: status, the role asked about, then the version (length-prefixed) or the level.
Bytes aboutRole(const NodeCall& c) {
    const Bytes p = c.command.payload();
    if (p.size() != 1 || p[0] > 1) return {};
    const bool aboutPartner = p[0] == 1;
    if (aboutPartner && !c.pair.partnerPresent) return {};
    const SimNode& node = c.pair.node(aboutPartner ? Earbud::Partner : Earbud::Agent);
    Bytes body{0x00, p[0]};
    if (c.command.cmdId() == kBattery) {
        if (c.node.batteryWrongRoleAnswers > 0) {
            --c.node.batteryWrongRoleAnswers;
            body[1] ^= 0x01;
        }
        body.push_back(node.battery);
    } else {
        body.push_back(static_cast<uint8_t>(node.fwVersion.size()));
        body.insert(body.end(), node.fwVersion.begin(), node.fwVersion.end());
    }
    return c.reply(0x5D, body);
}
}  // namespace

void addDeviceInformation(EarbudPairSim& pair) {
    pair.onCommand(pair.agent, kFwVersion, aboutRole);
    pair.onCommand(pair.agent, kBattery, aboutRole);
}

SimNode earbudNode(const std::string& defaultName, const std::string& userName, const std::string& fwInfo1,
                   const std::string& fwInfo2, const Bytes& address, const std::string& fwVersion, uint8_t battery) {
    SimNode e;
    e.nv[0xF202] = Bytes(defaultName.begin(), defaultName.end());
    e.nv[0xF203] = Bytes(userName.begin(), userName.end());
    Bytes info = padded(fwInfo1, 20);
    const Bytes second = padded(fwInfo2, 20);
    info.insert(info.end(), second.begin(), second.end());
    e.nv[0xF500] = info;
    e.nv[0x1003] = info;
    e.nv[0xF2B0] = addressItem(address);
    e.nv[0x183D] = addressItem(address);
    e.fwVersion = fwVersion;
    e.battery = battery;
    return e;
}

Bytes addressItem(const Bytes& address) {
    Bytes item{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    item.insert(item.end(), address.begin(), address.end());
    return item;
}

}  // namespace sim
