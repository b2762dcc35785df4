#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "0x" and two upper-case hex digits per byte; "0x" alone for no bytes.
std::string toPrefixedHex(const std::vector<uint8_t>& bytes);
// The value's two bytes, low byte first when littleEndian.
std::string uint16ToHex(uint16_t value, bool littleEndian);
// "Name(0x0100)": a class name and the handle, high byte first, as packets and tasks are named.
std::string nameWithHandle(const std::string& name, uint16_t handle);
// The value's four bytes, low byte first: 4096 gives "0x00100000".
std::string uint32ToLittleEndianHex(uint32_t value);
// bytes[0] | bytes[1] << 8; missing bytes count as 0, extra bytes are ignored.
uint16_t bytesToUint16(const std::vector<uint8_t>& bytes);
// Two characters per byte after an optional "0x"; an odd last digit makes a byte of its own.
std::vector<uint8_t> hexStringToBytes(const std::string& text);

// A copy of text with every byte passed through the C library's tolower.
std::string toLowerString(const std::string& text);

// A dump that keeps a frame's first headerLength bytes and hides the rest, for data that
// must not reach log lines: "0x<header>" + "<N bytes redacted>".
std::string redactedHex(const std::vector<uint8_t>& bytes, size_t headerLength);
