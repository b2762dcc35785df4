// The device features the MMI control reaches besides the module settings and the device
// information, as a service of the simulated earbud pair, answered per earbud from a
// FeatureNode:
//   0x1101 key event      payload: the key code; recorded, answered with a status
//   0x0901 module query   payload: the module; answer: module (u16), status, the module's bytes
//   0x0E13 sealing        payload: mode, 0x01; answered by a 21-byte indication: byte 6 a status,
//                         byte 7 the mode, bytes 19-20 the two results, optionally after a delay
//   0x0E15 / 0x0E17       environment detection: payload type byte 3 (and 2 to query, 0 or 1 to
//                         switch); answer: status, type byte, then the nine information bytes or
//                         the detection state
//   0x0901 modules 5, 7   noise cancellation: filter, ANC gain (i16 hundredths), parameter; the
//                         passthrough gain
//   0x0E06                payload 00, sub-command, arguments: 11 off, 10 on (filter, parameter),
//                         15 the current filter's gain; answer: status, the sub-command (then a
//                         byte and the gain for 15)
//   0x0A03                NV reclaim: status only
//   0x0E30                audio feature capability: status, one unused byte, the capability bytes
//   0x0A09                NV reload: payload the key, recorded; status only
//
//   sim::EarbudPairSim pair(dev);
//   auto features = sim::addMmiFeatures(pair, dev);
//   features->update(sim::Earbud::Agent, [](sim::FeatureNode& n) { n.modules[6] = {0x02}; });
//   features->update(sim::Earbud::Agent, [](sim::FeatureNode& n) { n.faults[0x0901].silent = true; });
//
// Each command id has a fault per earbud: a status byte, a wrong echo (module 5, or 7 for a
// question about 5; mode 1; type 2; sub-command 11, or 10 for 11), an answer one byte short (its length field agreeing), a
// response (0x5B) where an indication is due, or silence. Built from the byte layouts alone.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

struct FeatureFault {
    uint8_t status = 0;
    bool wrongEcho = false;
    bool shortAnswer = false;
    bool asResponse = false;  // an indication comes as a 0x5B response
    bool silent = false;
};

struct FeatureNode {
    std::vector<uint16_t> keyCodes;     // every code received over 0x1101, in order
    std::map<uint16_t, Bytes> modules;  // 0x0901 data by module; an unknown module fails
    uint8_t sealing[2] = {0x20, 0x30};
    int64_t sealingDelayMs = 0;  // library clock; direct commands only
    uint8_t edState = 0;
    Bytes edInfo = {0x10, 0x27, 0xC4, 0x09, 0x05, 0xFF, 0xFF, 0x01, 0x00};
    uint8_t ancFilter = 0;  // filters 1-4 take the ANC gain, the others the passthrough gain
    int16_t ancGain = 0;
    uint8_t ancParam = 0;
    bool ancParamInStatus = true;  // module 5 answers with the parameter byte
    int16_t passThruGain = 0;
    int reclaims = 0;
    std::vector<uint16_t> reloads;  // keys, in order
    Bytes capability = {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
    std::map<uint16_t, FeatureFault> faults;  // by command id
};

class FeatureStore {
public:
    FeatureStore() = default;
    ~FeatureStore();  // waits for delayed answers still pending
    FeatureStore(const FeatureStore&) = delete;
    FeatureStore& operator=(const FeatureStore&) = delete;

    FeatureNode node(Earbud side) const;
    void update(Earbud side, const std::function<void(FeatureNode&)>& change);

    // The answer frame to a command for side (empty: none now); a delayed one is queued on
    // device later.
    Bytes handle(Earbud side, const NodeCall& call, const std::weak_ptr<SimDevice>& device);

private:
    Bytes answerLocked(FeatureNode& n, const NodeCall& call, int64_t& delayMs);

    mutable std::mutex mutex_;
    FeatureNode nodes_[2];
    std::vector<std::thread> later_;
};

std::shared_ptr<FeatureStore> addMmiFeatures(EarbudPairSim& pair, const std::shared_ptr<SimDevice>& device);

}  // namespace sim
