// The simulated earbud pair as the pair update's tests start it, over the classic link and
// over LE Audio alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/common_control.h"
#include "tests/sim/common_queries_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"

namespace pairupdate {

constexpr uint32_t kAgentPartition = 0x00200000;
constexpr uint32_t kPartnerPartition = 0x00600000;

// The common queries, the partner's relay entries (type 0x00 for route 0, 0x05 for route 1),
// the two firmware versions and both earbuds' empty partitions.
inline void setUpPair(sim::EarbudPairSim& pair, sim::FotaService& service) {
    sim::addCommonQueries(pair);
    pair.update([](sim::EarbudPairSim& p) {
        p.agent.destinations = {0x00, 0x01, 0x05, 0x01};
        p.partnerType = 0x00;
        p.otherPartnerType = 0x05;
        p.agent.fwVersion = "1.0.5";
        p.partner.fwVersion = "1.0.4";
    });
    service.update(sim::Earbud::Agent, [](sim::SimFlash& f) { f.reset(kAgentPartition, 0x100000); });
    service.update(sim::Earbud::Partner, [](sim::SimFlash& f) { f.reset(kPartnerPartition, 0x100000); });
}

// Both earbuds hold an earlier image and accept the new ones as the verified ones.
inline void pairHolds(sim::FotaService& service, const sim::Bytes& oldAgent, const sim::Bytes& oldPartner,
                      const sim::Bytes& newAgent, const sim::Bytes& newPartner) {
    service.update(sim::Earbud::Agent, [&](sim::SimFlash& f) {
        f.eraseAll();
        f.load(oldAgent);
        f.reference = newAgent;
    });
    service.update(sim::Earbud::Partner, [&](sim::SimFlash& f) {
        f.eraseAll();
        f.load(oldPartner);
        f.reference = newPartner;
    });
}

// The program commands each earbud took.
struct ProgramCounts {
    size_t agent = 0;
    size_t partner = 0;
};
inline ProgramCounts programCounts(const sim::FotaService& service, uint16_t programId) {
    ProgramCounts n;
    for (const auto& c : service.calls())
        if (c.cmdId == programId) ++(c.side == sim::Earbud::Agent ? n.agent : n.partner);
    return n;
}

// No task runs or waits and no frame is in the send window.
inline bool isIdle(const std::shared_ptr<DazaruCommonControl>& c) {
    return c && !c->getCurrentTask() && c->windowCommandNames().empty() && c->queuedTaskCount() == 0;
}

}  // namespace pairupdate
