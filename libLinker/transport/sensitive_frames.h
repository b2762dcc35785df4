// Command ids whose frames carry secrets, and the dumps that keep those secrets out of log lines:
// a frame of such a command shows its header and "<N bytes redacted>", whoever dumps it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sensitive_frames {

// Marks a command id as sensitive from now on; an id is never withdrawn, so that a late answer
// of the command is hidden as well.
void addCommandId(uint16_t id);
bool isCommandId(uint16_t id);

// The bytes of a frame that a dump may show when the frame belongs to a sensitive command: the
// bytes before its Vove frame (offset: a routing byte), its header and, for a relay, the header
// of the frame inside; 0 when the frame is not a sensitive command's.
size_t sensitiveHeader(const uint8_t* frame, size_t size, size_t offset);
size_t sensitiveHeader(const std::vector<uint8_t>& frame, size_t offset);

// The dump of the link layer: the bytes in hex, or for a sensitive command's frame its header
// and "<N bytes redacted>".
std::string dump(const std::vector<uint8_t>& frame, size_t offset);
// The shown bytes in hex, then "<N bytes redacted>" for the rest.
std::string redacted(const uint8_t* data, size_t size, size_t shown);

// Follows the frames of the input reports, channel by channel, as the HID transport reassembles
// them, to tell which reports carry a part of a sensitive command's frame: the report that starts
// it, those that carry the rest of it and the one that ends it. One reader at a time.
class ReportTracker {
public:
    // The report's data bytes on their channel; true when any of them belongs to such a frame.
    bool carriesSecret(uint8_t channel, const uint8_t* data, size_t size);

private:
    std::map<uint8_t, std::deque<uint8_t>> mQueues;
};

}  // namespace sensitive_frames
