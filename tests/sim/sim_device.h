// Simulated Vove devices behind hidapi, for tests, fuzzers and benchmarks.
//
// The test build links tests/sim/hidapi_standin.cpp in place of the system hidapi: the hidapi C
// functions enumerate and open the SimDevices plugged into the simulated bus, so the production
// code runs unchanged against them. Report lengths reach the library through the platform's
// descriptor reader, which the stand-in replaces with one that describes each SimInterface.
//
//   auto dev = sim::SimDevice::create(0x1234, 0x5678);   // one 0xFF13 interface, serial L"SIM0001"
//   dev->onCommand(0x0101, handler);                        // device behaviour by command id
//   sim::plug(dev);  ...  sim::unplugAll();                 // fixture set-up / tear-down
//
// Earbuds and headsets with their NV stores and services: earbud_pair_sim.h.
//
// Interfaces: setInterfaces()/addInterface() give vid/pid per device and usage page, serial
//   (present or absent), path and report lengths per interface, in enumeration order.
// Device side: output reports [0x06][N][channel][data] are reassembled per channel into Vove
//   frames; each command frame (type 0x5A) goes to the handler registered for its command id
//   (onCommand); frames without a handler are only recorded (commands()).
// Answers: answer()/queueAnswer()/queueFrame()/queueBytes() queue bytes per channel; every
//   GET_REPORT returns [0x07][L][channel][data] built from the pending bytes (L = 0 when nothing
//   is pending). Bytes of several frames of one channel share a report; setMaxDataPerReport()
//   splits answers further; setInterleave() alternates channels report by report.
//   queueRawReport() returns exact bytes and goes before everything else.
// Faults: delayAnswers (answers, not queued frames, appear after n more polls), dropAnswers,
//   failCommand (non-zero status), noise/HCI/ACL bytes through queueBytes, raw reports for bad
//   L values, failReads / failWrites with an errno (ENODEV = device gone), report lengths (65
//   and the like), setDescriptorReadable(false), unplug()/replug() (open handles stay dead
//   after a replug), rebootAfterAnswers (gone after its last answer, back after some listings).
//
// Frames are built and parsed here from the byte layouts alone; nothing of the library's own
// packet code is used, so a misunderstanding on either side shows up as a test failure.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

struct SimInterface {
    std::string path;  // unique on the bus; filled in by the device when left empty
    uint16_t usagePage = 0xFF13;
    uint16_t usage = 0x0001;
    bool hasSerial = true;
    std::wstring serial = L"SIM0001";
    size_t inputReportLength = 64;  // bytes, report id included
    size_t outputReportLength = 64;
    int interfaceNumber = 0;
};

// A frame as the device reassembled it from output reports.
struct SimFrame {
    uint8_t channel = 0;
    Bytes bytes;  // whole Vove frame
    uint8_t start() const { return bytes.size() > 0 ? bytes[0] : 0; }
    uint8_t type() const { return bytes.size() > 1 ? bytes[1] : 0; }
    uint16_t cmdId() const { return bytes.size() > 5 ? static_cast<uint16_t>(bytes[4] | bytes[5] << 8) : 0; }
    Bytes payload() const { return bytes.size() > 6 ? Bytes(bytes.begin() + 6, bytes.end()) : Bytes(); }
};

// Little-endian words of the layouts.
uint16_t le16(const Bytes& b, size_t at);
uint32_t le32(const Bytes& b, size_t at);
void pushLe16(Bytes& b, uint16_t w);
void pushLe32(Bytes& b, uint32_t w);

// Device-side frame builders (little-endian lengths and ids).
namespace frame {
Bytes vove(uint8_t start, uint8_t type, uint16_t cmdId, const Bytes& payload);
Bytes command(uint16_t cmdId, const Bytes& payload);                  // 05 5A ...
Bytes response(uint16_t cmdId, uint8_t status, const Bytes& body);    // 05 5B ... status body
Bytes indication(uint16_t cmdId, const Bytes& payload);               // 05 5D ...
Bytes hciEvent(uint8_t eventCode, const Bytes& params);               // 04 code P params
Bytes acl(const Bytes& body);                                         // 02 00 0F L body
// [0x07][L][channel][data], zero-filled to reportLength (at least 3 + data).
Bytes inputReport(uint8_t channel, const Bytes& data, size_t reportLength = 64);
}  // namespace frame

class SimDevice {
public:
    using Handler = std::function<void(SimDevice&, const SimFrame&)>;

    static std::shared_ptr<SimDevice> create(uint16_t vid, uint16_t pid, bool withDefaultInterface = true);
    SimDevice(uint16_t vid, uint16_t pid);

    uint16_t vid() const { return vid_; }
    uint16_t pid() const { return pid_; }

    // Interfaces, in enumeration order.
    SimDevice& addInterface(SimInterface iface);
    void setInterfaces(std::vector<SimInterface> ifaces);
    SimInterface interface(size_t index) const;
    size_t interfaceCount() const;
    int openCount(size_t index) const;  // times hid_open_path succeeded on it
    int openHandles(size_t index) const;  // handles currently open
    void setDescriptorReadable(bool readable);

    // Device behaviour.
    void onCommand(uint16_t cmdId, Handler handler);
    void failCommand(uint16_t cmdId, uint8_t status);  // answer with this status instead of the handler

    // What the library sent.
    std::vector<SimFrame> commands() const;
    std::vector<SimFrame> commands(uint16_t cmdId) const;  // those with that id
    std::vector<Bytes> writtenReports() const;
    void clearRecords();

    // Answers.
    void answer(const SimFrame& to, uint8_t status, const Bytes& body);  // response on to's channel
    void queueAnswer(uint8_t channel, const Bytes& frame);                // a whole answer frame
    void queueFrame(uint8_t channel, const Bytes& frame);
    void queueBytes(uint8_t channel, const Bytes& bytes);  // noise, HCI, ACL, partial frames
    void queueRawReport(const Bytes& report);
    size_t pendingBytes() const;
    void setMaxDataPerReport(size_t n);  // 0 = as much as the input report holds
    void setInterleave(bool on);

    // Faults.
    void delayAnswers(int polls);
    void dropAnswers(int count);
    void failReads(int errnoValue, int count = 1);  // count -1: until cleared with count 0
    void failWrites(int errnoValue, int count = 1);
    void unplug();
    void replug();
    bool plugged() const;
    // A restart: once the next answer queued (and all before it) has been read, the device
    // leaves the bus, is missing from the next `listings` bus listings and then is back (open
    // handles stay dead).
    void rebootAfterAnswers(int listings);
    // Whether a bus listing shows the device; a listing counts down a restart.
    bool listed();
    // Off: commands() and writtenReports() keep nothing (for long runs).
    void setRecording(bool on);
    // Answers come at most one per gap of real time, as from a device that answers once per
    // USB frame; 0 lifts it.
    void setAnswerPacing(std::chrono::microseconds gap);

    // Used by the hidapi stand-in.
    uint64_t generation() const;
    int getInputReport(size_t index, uint64_t generation, uint8_t* buffer, size_t length);
    int writeReport(size_t index, uint64_t generation, const uint8_t* data, size_t length);
    bool openInterface(size_t index);
    void closeInterface(size_t index);
    bool descriptor(const std::string& path, Bytes& out) const;
    int findPath(const std::string& path) const;

private:
    struct Segment {
        uint8_t channel;
        Bytes bytes;
        size_t offset = 0;
        uint64_t readyAtPoll = 0;
        std::chrono::steady_clock::time_point readyAt{};
    };
    struct IfaceState {
        SimInterface info;
        int openCount = 0;
        int openHandles = 0;
    };

    void queueLocked(uint8_t channel, const Bytes& bytes, bool isAnswer);
    // After a report: a restart waiting for the answers to be read starts once they are.
    void restartWhenAnswersReadLocked();
    std::vector<SimFrame> reassembleLocked(uint8_t channel, const uint8_t* data, size_t n);
    void dispatch(const SimFrame& f);
    void fillPath(SimInterface& iface, size_t index);

    mutable std::recursive_mutex mutex_;
    uint16_t vid_, pid_;
    std::vector<IfaceState> ifaces_;
    bool descriptorReadable_ = true;
    std::map<uint16_t, Handler> handlers_;
    std::map<uint16_t, uint8_t> failedCommands_;
    std::vector<SimFrame> commands_;
    std::vector<Bytes> written_;
    std::map<uint8_t, std::deque<uint8_t>> rxAssembly_;  // device side, per channel
    std::deque<Segment> outgoing_;
    std::deque<Bytes> rawReports_;
    size_t maxData_ = 0;
    bool interleave_ = false;
    int lastChannel_ = -1;
    uint64_t polls_ = 0;
    int delayPolls_ = 0;
    int dropAnswers_ = 0;
    int readErrno_ = 0, readFailures_ = 0;
    int writeErrno_ = 0, writeFailures_ = 0;
    bool plugged_ = true;
    uint64_t generation_ = 1;
    bool rebootPending_ = false;
    bool rebootAnswerQueued_ = false;
    int rebootListings_ = -1;  // listings still to miss; -1: not restarting
    bool recording_ = true;
    std::chrono::microseconds answerGap_{0};
    std::chrono::steady_clock::time_point lastAnswerAt_{};
};

// The simulated bus that hid_enumerate walks, in plugging order.
void plug(std::shared_ptr<SimDevice> device);
void unplugAll();
std::vector<std::shared_ptr<SimDevice>> devices();

// Makes the platform layer describe simulated interfaces again (installed at start-up).
void installDescriptorReader();

// Marker of the stand-in; the system hidapi has no such symbol.
const char* standInName();

}  // namespace sim
