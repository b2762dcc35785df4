#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

// Receive side of the COM-port transport. The link delivers the bytes as they came off the
// line, without any report header, so the whole stream is reassembled in one queue (as
// channel 0). `hci`, `acl` and `vove` are the frame recognisers: each waits (false, queue
// untouched), drops one byte (false) or cuts one frame off the queue (true).
//
// A refused byte is dropped and the next one tried at once: on a byte stream nothing else
// would push a complete frame stuck behind it, and noise could pile up without bound.
// Parsing stops only when a recogniser waits for more bytes.
namespace h4 {

template <class Hci, class Acl, class Vove>
bool reassembleStream(std::deque<uint8_t>& queue, const uint8_t* data, size_t size, Hci&& hci, Acl&& acl,
                      Vove&& vove) {
    queue.insert(queue.end(), data, data + size);
    bool completed = false;
    while (!queue.empty()) {
        const size_t before = queue.size();
        bool cut = false;
        switch (queue.front()) {
            case 0x04: cut = hci(queue); break;
            case 0x02: cut = acl(queue); break;
            case 0x05:
            case 0x15: cut = vove(queue); break;
            default: queue.pop_front(); continue;  // cannot start a frame
        }
        if (cut) {
            completed = true;
            continue;
        }
        if (queue.size() == before) break;  // waiting for the rest of a frame
    }
    return completed;
}

}  // namespace h4
