#include "examples/sim/simulated_earbud_pair.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "examples/sim/simulated_earbud_info.h"
#include "tests/sim/common_queries_handlers.h"
#include "tests/sim/mmi_handlers.h"
#include "tests/sim/sim_device.h"

namespace {

struct PluggedPair {
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::MmiSettingStore> settings;
};

std::mutex gMutex;
std::vector<PluggedPair> gPairs;  // answered until the process ends

sim::Bytes text(const std::string& s) { return sim::Bytes(s.begin(), s.end()); }

}  // namespace

void dz_sim_plug_earbud_pair(uint16_t vid, uint16_t pid) {
    PluggedPair plugged;
    plugged.device = sim::SimDevice::create(vid, pid);
    plugged.pair = std::make_unique<sim::EarbudPairSim>(plugged.device);
    plugged.pair->update([](sim::EarbudPairSim& p) {
        // An earbud pair of the second KVFS generation; both earbuds carry the same product.
        for (sim::QueryNode* node : {&p.agent, &p.partner}) {
            node->nv[0x1002] = text("KR7734_EARBUDS");
            node->nv[0x1001] = {2};
        }
        p.agent.role = 0x40;
        p.partner.role = 0x20;
    });
    // The module settings first: the pair's own relay handler then takes the relayed queries
    // back (the setting commands go to the agent only).
    plugged.settings = sim::addMmiSettingHandlers(*plugged.device);
    plugged.pair->install();
    addSimulatedDeviceInformation(plugged.device, *plugged.pair);
    sim::plug(plugged.device);
    std::lock_guard<std::mutex> lock(gMutex);
    gPairs.push_back(std::move(plugged));
}

void dz_sim_unplug_all(void) {
    // The pairs stay alive: a connection still open on one may pass it a frame.
    sim::unplugAll();
}
