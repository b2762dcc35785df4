// API records: what a request of the host application carries while it waits in a
// device's API scheduler and when it reaches the control that serves it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/api_ids.h"

// Identity of one queued API record. The scheduler hands out a fresh one each time it
// queues a record; 0 names no record (results produced outside any API record).
using ApiRecordId = uint64_t;
constexpr ApiRecordId kNoApiRecord = 0;

// The API id that names no API; a record still carrying it is never run.
constexpr int32_t kApiIdNone = apiIdValue(kNoApiId);

struct ApiInfo {
    int32_t apiId = kApiIdNone;
    uint16_t handle = 0;  // full handle of the requesting device
    double param1 = 0;    // integer parameters travel as doubles
    double param2 = 0;
    // Structured parameters. Owned by the record, so a record that is dropped before a
    // handler sees it frees them too; handlers check the size before they read.
    std::vector<uint8_t> data;
    ApiRecordId recordId = kNoApiRecord;  // set by the scheduler when it queues the record
    // The record's locker key, copied in when the device queues the record, so that whoever
    // runs the record can end it by key and identity.
    std::string lockerKey;

    // Copies the block into `out` when it holds exactly `size` bytes; false otherwise.
    bool copyData(void* out, size_t size) const;
    // The text of a text block: up to its first zero byte or its end.
    std::string dataText() const;
};

struct BaseApiScheduleData {
    uint32_t priority = 0;  // 0 High, 1 Middle, 2 Low, 3 None
    std::string lockerKey;  // key of the control that serves the API
    ApiInfo apiInfo;
};

// Sizes of the structured-parameter blocks.
constexpr size_t kApiTextBlockSize = 1024;
constexpr size_t kApiTextMaxChars = 511;
constexpr size_t kApiEqPayloadBlockSize = 360;
constexpr size_t kApiAncSettingsBlockSize = 24;
constexpr size_t kApiGestureSettingsBlockSize = 44;
constexpr size_t kApiPowerSavingBlockSize = 12;
constexpr size_t kApiKeyRemapBlockSize = 204;
// Custom NV and custom command blocks: route type at 0, then the NV id and length, or the
// length, then at most kApiCustomDataSize data bytes; the command's answer type at 1028.
constexpr size_t kApiCustomBlockSize = 1030;
constexpr size_t kApiCustomDataSize = 1024;
// Loopback block: a byte at 0, a u16 at 2, a byte at 4.
constexpr size_t kApiLoopbackBlockSize = 6;

// A 1024-byte text block: the text cut to its first 511 characters (or its first zero
// character), then a zero byte.
std::vector<uint8_t> makeApiTextBlock(const std::string& text);

// Integer parameters back from their doubles: NaN and infinities give 0; otherwise the
// value is truncated towards zero into a (clamped) 64-bit integer, of which the low 32
// bits, and of those the low 16 or 8 bits, are kept.
uint32_t apiParamToU32(double value);
int32_t apiParamToI32(double value);
uint16_t apiParamToU16(double value);
uint8_t apiParamToU8(double value);
