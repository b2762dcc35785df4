// An LE Audio device behind the simulated dongle, for its firmware update. The device answers
// the update's commands on its remote id as routing byte (the channel is mapped onto the
// agent, so the agent's flash store is the device's); the dongle knows it as an entry of its
// connected list, which its device-status answer (0x2C93) reads.
//
//   auto fota = sim::addFotaService(pair, dev);
//   auto dongle = sim::addDongle(pair);
//   auto remote = sim::addLeRemoteDevice(pair, dongle, fota, {address, 0x01, 0x10, 0x20});
//   remote->setAwayAfterCommit(3);  // off the dongle on commit, back at the 4th status query
//
// Add it after the fota service and the dongle: it takes over 0x2C93, which it counts and
// passes on to the dongle, and the agent's commit (0x1C02), which it passes on to the fota
// service. The dongle's notices about the device, 0x2C92 and 0x2CB1, are built by
// connectionNotice and statusNotice.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tests/sim/dongle_absence.h"
#include "tests/sim/dongle_service.h"
#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/fota_service.h"

namespace sim {

struct LeRemoteDevice {
    Bytes address;  // 7 bytes
    uint8_t remoteId = 0x01;
    uint8_t status1 = 0;
    uint8_t status2 = 0;
    uint8_t linkType = 1;  // the dongle's connected list that holds it
};

class LeRemoteUpdateService {
public:
    // After an accepted commit the device leaves the dongle for this many status queries of
    // its address and then is back; below 0 it never comes back.
    void setAwayAfterCommit(int queries);
    // Status queries that named the device's address.
    size_t statusQueries() const;

    Bytes status(const NodeCall& call);
    Bytes commit(const NodeCall& call);

private:
    void setOnDongle(bool on);

    mutable std::mutex mMutex;
    LeRemoteDevice mDevice;
    std::shared_ptr<DongleStore> mDongle;
    std::shared_ptr<FotaService> mFota;
    DongleAbsence mAbsence;

    friend std::shared_ptr<LeRemoteUpdateService> addLeRemoteDevice(EarbudPairSim&, std::shared_ptr<DongleStore>,
                                                                     std::shared_ptr<FotaService>,
                                                                     const LeRemoteDevice&);
};

// The device starts out on the dongle.
std::shared_ptr<LeRemoteUpdateService> addLeRemoteDevice(EarbudPairSim& pair, std::shared_ptr<DongleStore> dongle,
                                                         std::shared_ptr<FotaService> fota,
                                                         const LeRemoteDevice& device);

// The dongle's notices about a remote device (type 0x5D), for channel 0x00: 0x2C92 carries a
// leading zero, the connection state, the address, the remote id and the first status byte;
// 0x2CB1 one more byte (extra) before the state.
Bytes connectionNotice(uint8_t state, const Bytes& address, uint8_t remoteId, uint8_t status1);
Bytes statusNotice(uint8_t extra, uint8_t state, const Bytes& address, uint8_t remoteId, uint8_t status1);

}  // namespace sim
