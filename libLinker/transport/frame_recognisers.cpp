#include "libLinker/transport/frame_recognisers.h"

#include "libLinker/physical/string_utils.h"

namespace transport_detail {
namespace {

bool cut(std::deque<uint8_t>& queue, size_t total, FrameSink& sink) {
    std::vector<uint8_t> frame(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(total));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(total));
    sink.push(frame);
    return true;
}

bool dropOne(std::deque<uint8_t>& queue) {
    queue.pop_front();
    return false;
}

}  // namespace

bool parseHciEvent(std::deque<uint8_t>& q, FrameSink& sink) {
    if (q.size() > 1 && q[1] != 0xFF && q[1] != 0x0E && q[1] != 0x0F) {
        sink.warning("<<Noise?>> parsing_hci_event");
        return dropOne(q);
    }
    if (q.size() < 3) return false;
    const size_t total = static_cast<size_t>(q[2]) + 3;
    if (q.size() < total) return false;
    return cut(q, total, sink);
}

bool parseAcl(std::deque<uint8_t>& q, const RecogniserRules& rules, FrameSink& sink) {
    if (q.size() > 2 && (q[1] != 0x00 || q[2] != 0x0F)) {
        sink.warning("<<Noise?>> parsing_acl");
        return dropOne(q);
    }
    if (q.size() < 5) return false;
    const size_t length = static_cast<size_t>(q[3]) | static_cast<size_t>(q[4]) << 8;
    const size_t total = length + 5;
    if (total > rules.maxFrameLength) {
        sink.warning(formatString("<<Noise?>> ACL lenght > %d", static_cast<int>(rules.maxFrameLength)));
        return dropOne(q);
    }
    if (length == 0) {
        sink.warning("<<Noise?>> ACL body_len == 0");
        return dropOne(q);
    }
    if (q.size() < total) return false;
    return cut(q, total, sink);
}

bool parseVoveFrame(std::deque<uint8_t>& q, const RecogniserRules& rules, FrameSink& sink) {
    if (q.size() < 4) return false;
    if (rules.checkVoveType && (q[1] < 0x5A || q[1] > 0x5D)) {
        sink.line(formatString("<<Noise?>> Unknown vove_type=0x%02X", q[1]));
        return dropOne(q);
    }
    const size_t length = static_cast<size_t>(q[2]) | static_cast<size_t>(q[3]) << 8;
    const size_t total = length + 4;
    if (total > rules.maxFrameLength) {
        sink.warning(formatString("<<Noise?>> VOVE lenght > %d", static_cast<int>(rules.maxFrameLength)));
        return dropOne(q);
    }
    if (total < 6) {
        sink.warning("<<Noise?>> VOVE lenght < 6, wrong format");
        return dropOne(q);
    }
    if (q.size() < total) return false;
    return cut(q, total, sink);
}

bool parseHidQueue(std::deque<uint8_t>& q, const RecogniserRules& rules, FrameSink& sink) {
    bool completed = false;
    while (q.size() >= 2) {
        bool result;
        switch (q.front()) {
            case 0x04: result = parseHciEvent(q, sink); break;
            case 0x02: result = parseAcl(q, rules, sink); break;
            case 0x05:
            case 0x15:
            case 0x07: result = parseVoveFrame(q, rules, sink); break;
            default:
                q.pop_front();
                continue;
        }
        if (!result) break;
        completed = true;
    }
    return completed;
}

}  // namespace transport_detail
