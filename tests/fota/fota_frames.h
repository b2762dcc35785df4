// Answers of a device to the firmware-update commands, built from the byte layouts for the
// tests that feed them to the commands and tasks directly.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"

namespace fotatest {

using Bytes = std::vector<uint8_t>;

inline Bytes le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// An answer as the device sends it on route 0: routing byte 0x00, then the pure answer with
// its status byte and body.
inline Bytes answer(uint16_t id, uint8_t type, uint8_t status, const Bytes& body) {
    const uint16_t length = static_cast<uint16_t>(body.size() + 3);
    Bytes f{0x00, 0x05, type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), status};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

inline Bytes inquiryBody(uint8_t storage, uint32_t address, uint32_t length) {
    return cat({{0x03, storage}, le32(address), le32(length)});
}

inline Bytes digestBody(uint8_t role, uint32_t address, uint32_t length, const Bytes& digest) {
    return cat({{0x01, role}, le32(address), le32(length), digest});
}

inline Bytes erasedBody(uint8_t role, uint32_t address, uint32_t length, const Bytes& bits) {
    const uint16_t n = static_cast<uint16_t>(bits.size());
    const Bytes count{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    return cat({{0x01, role}, le32(address), le32(length), count, bits});
}

// Hands the frame to the task's packet as the engine does: the packet's check, then its
// records to the task under the packet's name. The packet's check result.
inline bool deliver(DazaruBaseTask& task, BaseVovePacket& packet, const Bytes& frame) {
    if (!packet.respParser(frame)) return false;
    task.setResults(packet.mName, packet.mResults);
    return true;
}

}  // namespace fotatest
