// An LE Audio dongle as a service of the simulated earbud pair, on the pair's local node (the
// agent, channel 0x00): the link type it reports (0x2CB3) and the one a host selects (0x2CB2),
// per link type a connected list (0x2C94) and a paired list (0x2C96), and the names of its
// remote devices by address (0x2C98); the agent channels of its remote devices (0x0CD4 on the
// channel of each remote id, the routing byte with which a host reaches a remote device).
//
//   sim::EarbudPairSim pair(dev);
//   auto dongle = sim::addDongle(pair);
//   dongle->setReportedLinkType(3);
//   dongle->setList(sim::DongleList::Connected, 1, {{address, 0x05, 0x10, 0x20}});
//   dongle->setName(address, {'B', 'u', 'd', 's'});
//   dongle->setRemoteChannel(0x05, 2);  // remote id 5 answers agent channel 2 on channel 0x05
//   dongle->cutAnswer(0x2CB3, 7);  // faults; the device's dropAnswers and failCommand as well
//
// The broadcast settings, one command id each (0x2207 broadcast device, 0x2220 BIS name, 0x2221
// BIS QoS, 0x2222 BIS code): a read (payload 00) answers echo 00 and the stored bytes, a write
// answers echo 01 and stores the bytes (payload 01, then a length byte and up to 255 bytes for
// the device, a 34-, 3- or 16-byte field for name, QoS and code). The LE stream mode: 0x2206
// answers it, 0x2205 (payload: the mode) sets it; notifyStreamMode reports it unasked.
//
// A remote device's status (0x2C93, payload: the address): status 0, the address, its remote id
// and two status bytes when some list holds it, status 0xFF alone when none does (this replaces
// the common queries' probe answer). Scan (0x2C90, payload: scan byte, u16 duration): the status.
// Connect (0x2C92, payload: flag, address): status, the flag, the address; then the connection
// indication (type 0x5D, id 0x2C92: 00, the state, the address, remote id, first status byte),
// the device joining (flag 1) or leaving (flag 0) the selected link type's connected list; a new
// address gets the next free remote id. Paired-record removal (0x2C97, payload: the address): the
// address leaves every paired list; status and the address. Active device (0x2C95): a read
// (00 FF) answers echo 00 and the active id, a select (01, id) echo 01.
//
// Add it after the common queries: on the local node it takes over 0x0CD4, answering the node's
// own agent channel on channel 0x00 as they do.
// Answers (after the status byte): 0x2CB3 the reported link type; 0x2CB2 (payload: the link
// type) nothing; 0x2C94 and 0x2C96 the entries of the selected link type's list, 10 bytes each
// (address 7, remote id, status 1, status 2); 0x2C98 (payload: address 7) the address and the
// name bytes, status 1 and the address alone for an unknown address; 0x0CD4 the agent channel.
//
// Built from the byte layouts alone, like the rest of the simulator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"

namespace sim {

struct DongleEntry {
    Bytes address;  // 7 bytes
    uint8_t remoteId = 0;
    uint8_t status1 = 0;
    uint8_t status2 = 0;
};

enum class DongleList : uint8_t { Connected, Paired };

class DongleStore {
public:
    void setReportedLinkType(uint8_t linkType);
    uint8_t selectedLinkType() const;
    // Every link type selected with 0x2CB2, in order.
    std::vector<uint8_t> selections() const;

    void setList(DongleList list, uint8_t linkType, std::vector<DongleEntry> entries);
    std::vector<DongleEntry> list(DongleList list, uint8_t linkType) const;
    void setName(const Bytes& address, const Bytes& name);
    // Broadcast settings by command id, as a write stores them.
    void setBroadcast(uint16_t cmdId, const Bytes& bytes);
    Bytes broadcast(uint16_t cmdId) const;
    uint8_t streamMode() const;
    void setStreamMode(uint8_t mode);

    // The remote device with that id answers 0x0CD4 on its own channel with this agent channel.
    void setRemoteChannel(uint8_t remoteId, uint8_t agentChannel);

    // Faults. Answers that name an address name it with its last byte one higher.
    void answerWrongAddress(bool on);
    // Answers of cmdId are cut to n bytes, their length field to match (n below 6 counts as
    // 6: the header stays whole); 0 lifts it.
    void cutAnswer(uint16_t cmdId, size_t n);
    // Commands of cmdId get no answer while on.
    void silence(uint16_t cmdId, bool on);
    // Broadcast and active-device answers of cmdId echo the other operation byte while on.
    void wrongEcho(uint16_t cmdId, bool on);
    // Answers of cmdId carry this status byte, whatever they hold after it; lifted by clearStatus.
    void answerStatus(uint16_t cmdId, uint8_t status);
    void clearStatus(uint16_t cmdId);

    uint8_t activeDevice() const;
    void setActiveDevice(uint8_t id);
    // What the last scan command asked (no scan, 0 before any).
    bool scanning() const;
    uint16_t scanDuration() const;

    // The answer to a command of the dongle's (empty: none).
    Bytes handle(const NodeCall& call);

private:
    Bytes answerOf(const NodeCall& call);
    Bytes echoedAddress(const Bytes& address) const;
    Bytes broadcastAnswer(const NodeCall& call);
    Bytes connectAnswer(const NodeCall& call);
    Bytes statusAnswer(const NodeCall& call);
    Bytes activeAnswer(const NodeCall& call);
    // The entry of some list with that address, or null.
    const DongleEntry* known(const Bytes& address) const;
    bool flipsEcho(uint16_t cmdId) const;

    EarbudPairSim* pair_ = nullptr;
    mutable std::mutex mutex_;
    uint8_t reported_ = 1;
    uint8_t selected_ = 1;
    std::vector<uint8_t> selections_;
    std::map<std::pair<DongleList, uint8_t>, std::vector<DongleEntry>> lists_;
    std::map<Bytes, Bytes> names_;
    bool wrongAddress_ = false;
    std::map<uint16_t, size_t> cuts_;
    std::map<uint16_t, bool> silenced_;
    std::map<uint8_t, uint8_t> remoteChannels_;
    std::map<uint16_t, Bytes> broadcast_;
    std::map<uint16_t, bool> wrongEchoes_;
    uint8_t streamMode_ = 0;
    std::map<uint16_t, uint8_t> statuses_;
    uint8_t active_ = 0;
    bool scanning_ = false;
    uint16_t scanDuration_ = 0;
    // Sent after the answer of the command being handled.
    Bytes followUp_;

    friend std::shared_ptr<DongleStore> addDongle(EarbudPairSim& pair);
};

// Registers the dongle's commands on the pair's local node and returns the store they answer
// from.
std::shared_ptr<DongleStore> addDongle(EarbudPairSim& pair);

// Sets the stream mode and reports it unasked on channel 0x00: type 0x5D, id 0x2206, a zero
// byte, then the mode.
void notifyStreamMode(SimDevice& dev, DongleStore& store, uint8_t mode);

}  // namespace sim
