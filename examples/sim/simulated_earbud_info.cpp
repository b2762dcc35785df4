#include "examples/sim/simulated_earbud_info.h"

#include <mutex>
#include <vector>

#include "tests/sim/devinfo_handlers.h"

namespace {

std::mutex gMutex;
std::vector<std::unique_ptr<sim::DevInfoSim>> gInfos;  // answered until the process ends

sim::DevInfoEarbud earbud(const std::string& userName, const std::string& build, const sim::Bytes& address,
                          const std::string& version, uint8_t battery) {
    sim::DevInfoEarbud e =
        sim::DevInfoSim::earbud("Vove Buds", userName, "KR7734-EVT2", build, address, version, battery);
    // The first byte of the address item tells an earbud (non-zero) from a headset.
    for (uint16_t key : {0xF2B0, 0x183D}) e.nv[key][0] = 0x01;
    return e;
}

}  // namespace

void addSimulatedDeviceInformation(const std::shared_ptr<sim::SimDevice>& device, sim::EarbudPairSim& pair) {
    auto info = std::make_unique<sim::DevInfoSim>(device);
    info->update([](sim::DevInfoSim& s) {
        s.agent = earbud("Studio Buds", "BUILD-0420", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "2.1.0", 80);
        s.partner = earbud("", "BUILD-0419", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}, "2.1.0", 75);
    });
    const sim::DevInfoEarbud agent = info->agent;
    const sim::DevInfoEarbud partner = info->partner;
    pair.update([&](sim::EarbudPairSim& p) {
        for (const auto& item : agent.nv) p.agent.nv[item.first] = item.second;
        for (const auto& item : partner.nv) p.partner.nv[item.first] = item.second;
        p.agent.destinations = {0x05, 0x01};  // the partner, reached through the relay
    });
    // Relayed reads carry the routing byte 0x80; the agent takes them and relays.
    pair.mapChannel(0x80, &pair.agent);
    // The pair serves the NV reads and relays; the agent answers version and battery questions.
    info->installVersionAndBattery();
    std::lock_guard<std::mutex> lock(gMutex);
    gInfos.push_back(std::move(info));
}
