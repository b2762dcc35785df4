#include "examples/sim/simulated_earbud_pair.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "examples/sim/simulated_earbud_info.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/device_info_service.h"
#include "tests/sim/dongle_service.h"
#include "tests/sim/dump_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"
#include "tests/sim/le_pair_update_service.h"
#include "tests/sim/mcu_update_service.h"
#include "tests/sim/eq_handlers.h"
#include "tests/sim/mmi_features_service.h"
#include "tests/sim/module_settings_service.h"
#include "tests/sim/sim_device.h"
#include "tests/sim/uc_service.h"

namespace {

struct PluggedPair {
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::shared_ptr<sim::MmiSettingStore> settings;
    std::shared_ptr<sim::FeatureStore> features;
    std::shared_ptr<sim::FotaService> fota;
    std::shared_ptr<sim::McuUpdateService> mcu;
    std::shared_ptr<sim::EqDevice> eq;
    std::shared_ptr<sim::UcStore> uc;
    std::shared_ptr<sim::DongleStore> dongle;
    std::shared_ptr<sim::DumpStore> dumps;
    std::shared_ptr<sim::LePairUpdateService> lePair;
};

std::mutex gMutex;
std::vector<PluggedPair> gPairs;  // answered until the process ends

sim::Bytes text(const std::string& s) { return sim::Bytes(s.begin(), s.end()); }

}  // namespace

void dz_sim_plug_earbud_pair(uint16_t vid, uint16_t pid) {
    PluggedPair plugged;
    plugged.device = sim::SimDevice::create(vid, pid);
    plugged.pair = std::make_unique<sim::EarbudPairSim>(plugged.device);
    sim::addCommonQueries(*plugged.pair);
    sim::addDeviceInformation(*plugged.pair);
    plugged.settings = sim::addModuleSettings(*plugged.pair);
    plugged.fota = sim::addFotaService(*plugged.pair, plugged.device);
    // After a commit both earbuds restart into the new firmware and are gone for a moment.
    sim::RebootPlan reboot;
    reboot.goneForListings = 1;
    reboot.versionAfter = "2.1.1";
    plugged.fota->setReboot(reboot);
    // Its USB MCU takes a commit and is done at the first state check.
    plugged.mcu = sim::addMcuUpdate(*plugged.pair);
    plugged.features = sim::addMmiFeatures(*plugged.pair, plugged.device);
    // Noise cancellation on (filter 4) with gain -3, passthrough gain 3.
    plugged.features->update(sim::Earbud::Agent, [](sim::FeatureNode& n) {
        n.ancFilter = 4;
        n.ancGain = -300;
        n.ancParam = 2;
        n.passThruGain = 300;
    });
    // One 0x0901 for both: the EQ's modules here, the others the features' module query.
    const std::shared_ptr<sim::FeatureStore> features = plugged.features;
    const std::weak_ptr<sim::SimDevice> weak = plugged.device;
    plugged.eq = sim::addEqDevice(*plugged.pair, [features, weak](const sim::NodeCall& c, sim::Earbud side) {
        return features->handle(side, c, weak);
    });
    plugged.uc = sim::addUcFeatures(*plugged.pair);
    // A mini dump of two pages in region 0 and an exception log of one page in region 1.
    plugged.dumps = sim::addDumps(*plugged.pair);
    plugged.dumps->update([](sim::DumpState& s) {
        s.ranges[1] = {0, 0};
        s.ranges[0] = {1, 1};
        s.regions[{1, 0}] = {0x00010000, 512};
        s.regions[{0, 1}] = {0x00020000, 256};
    });
    // One host on the LE link: 7 header bytes, the name's length, the name.
    plugged.uc->update(sim::Earbud::Agent, [](sim::UcState& s) {
        s.leNames = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 'P', 'C', '-', '1'};
    });
    plugged.pair->update([](sim::EarbudPairSim& p) {
        p.agent = simulatedAgentEarbud();
        p.partner = simulatedPartnerEarbud();
        // An earbud pair of the second KVFS generation; both earbuds carry the same product.
        for (sim::SimNode* node : {&p.agent, &p.partner}) {
            node->nv[0x1002] = text("KR7734_EARBUDS");
            node->nv[0x1001] = {2};
        }
        p.agent.role = 0x40;
        p.partner.role = 0x20;
        // The partner, reached through the relay: its entry behind a dongle (0x05) and on the
        // device's own link (0x00).
        p.agent.destinations = {0x05, 0x01, 0x00, 0x01};
        p.otherPartnerType = 0x00;
        // Each earbud's own gestures: the first one toggles play (event 0x000A), the second
        // skips a track (0x000B); the others have nothing the library knows.
        for (sim::SimNode* node : {&p.agent, &p.partner})
            for (uint16_t key : {0xF2E7, 0xF2D6})
                node->nv[key] = {0x01, 0x18, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x02, 0x18, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00};
        // The EQs, under the newer keys of this generation: no audio-path record, so the list
        // is the base record's; two presets and a custom EQ (slot 0) of three bands.
        std::vector<sim::eq::Band> bands(10, sim::eq::Band{0, 0, 0, 0, 0});
        bands[0] = {1, 100000, -350, 50000, 200};
        bands[1] = {1, 200000, 150, 100000, 200};
        bands[2] = {1, 400000, -600, 200000, 200};
        for (sim::SimNode* node : {&p.agent, &p.partner}) {
            node->nv[0xE401] = {};
            node->nv[0xE402] = sim::eq::subsetList({0xE411, 0xE412, 0xE42C});
            node->nv[0xEF00] = sim::eq::uiData(bands);
        }
    });
    plugged.eq->setRunningIndex(sim::Earbud::Agent, 1);
    // The agent acts as an LE Audio dongle too: a scan finds a mouse it was paired with before.
    plugged.dongle = sim::addDongle(*plugged.pair);
    const sim::Bytes mouse = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
    plugged.dongle->setList(sim::DongleList::Paired, 1, {{mouse, 0x05, 0x00, 0x00}});
    plugged.dongle->setName(mouse, text("Vove Mouse"));
    plugged.dongle->setRemoteChannel(0x05, 1);
    // The report: the address, a signal strength of -59 dB, the name.
    sim::Bytes report = mouse;
    report.push_back(0xC5);
    const sim::Bytes name = text("Vove Mouse");
    report.insert(report.end(), name.begin(), name.end());
    plugged.dongle->setScanReports({report});
    // Relayed frames carry the routing byte 0x80; the agent takes them and relays.
    plugged.pair->mapChannel(0x80, &plugged.pair->agent);
    sim::plug(plugged.device);
    std::lock_guard<std::mutex> lock(gMutex);
    gPairs.push_back(std::move(plugged));
}

void dz_sim_unplug_all(void) {
    // The pairs stay alive: a connection still open on one may pass it a frame.
    sim::unplugAll();
}

namespace {

sim::Bytes fileBytes(const char* path) {
    if (!path) return {};
    std::ifstream in(path, std::ios::binary);
    return sim::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void dz_sim_accept_images(const char* agent_image, const char* partner_image) {
    const sim::Bytes agent = fileBytes(agent_image);
    const sim::Bytes partner = fileBytes(partner_image);
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& plugged : gPairs) {
        plugged.fota->update(sim::Earbud::Agent, [&](sim::SimFlash& f) { f.reference = agent; });
        plugged.fota->update(sim::Earbud::Partner, [&](sim::SimFlash& f) { f.reference = partner; });
    }
}

void dz_sim_le_pair_behind_dongle(void) {
    const sim::Bytes agent = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x01};
    const sim::Bytes partner = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x02};
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& plugged : gPairs) {
        if (plugged.lePair) continue;
        plugged.lePair = sim::addLePair(*plugged.pair, plugged.device, plugged.dongle, plugged.fota,
                                        {agent, 0x01, 0x10, 0x00}, {partner, 0x02, 0x10, 0x20});
        plugged.lePair->setAwayAfterCommit(1);
        plugged.dongle->setName(agent, text("Studio Buds"));
        plugged.dongle->setName(partner, text("Vove Buds"));
        // The earbuds restart behind the dongle, which stays on the bus.
        sim::RebootPlan reboot;
        reboot.versionAfter = "2.1.1";
        plugged.fota->setReboot(reboot);
    }
}
