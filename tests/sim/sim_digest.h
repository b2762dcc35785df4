// The simulated devices' own SHA-256 and page CRC-8, written from the algorithms' definitions,
// so that a mistake in the library's versions shows up as a mismatch.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

std::array<uint8_t, 32> sha256(const uint8_t* data, size_t length);
// The devices' page check: CRC-8 with polynomial 0x31 and initial value 0, bytes taken most
// significant bit first, no final XOR, the result bit-reversed; "123456789" gives 0x45.
uint8_t pageCrc8(const uint8_t* data, size_t length);

}  // namespace sim
