#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>


// Frame recognisers shared by the transports. Each looks at the head of one reassembly queue and
// either waits (false, queue untouched), drops one byte (false) or cuts a frame off the queue and
// hands it to push (true).
namespace transport_detail {

struct RecogniserRules {
    size_t maxFrameLength;  // 2000 on HID, 5000 on UART
    bool checkVoveType;     // UART only: type must be 0x5A to 0x5D
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void warning(const std::string& text) = 0;
    virtual void line(const std::string& text) = 0;  // level 0, tagged but without a key
    virtual bool push(const std::vector<uint8_t>& frame) = 0;
};

bool parseHciEvent(std::deque<uint8_t>& queue, FrameSink& sink);
bool parseAcl(std::deque<uint8_t>& queue, const RecogniserRules& rules, FrameSink& sink);
bool parseVoveFrame(std::deque<uint8_t>& queue, const RecogniserRules& rules, FrameSink& sink);
// The reassembly of the HID link: cuts every whole frame at the head of the queue (HCI event,
// ACL, Vove), dropping bytes that start none; true when at least one frame was cut.
bool parseHidQueue(std::deque<uint8_t>& queue, const RecogniserRules& rules, FrameSink& sink);

}  // namespace transport_detail
