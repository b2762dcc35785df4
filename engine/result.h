#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dazaru_result.h"

// The host application's API-result callback.
using ApiResultCallback = void (*)(Result);
// The host application's update-result callback.
using UpdateResultCallback = void (*)(int status, int type, const char* message);

// The library's own result record: same fields, order and defaults as the exported Result,
// so the control can copy one into the other field by field.
struct BaseMessage {
    int32_t type = -1;
    int32_t status = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    char message[1024] = {};
};

static_assert(sizeof(BaseMessage) == 1048, "BaseMessage mirrors the 1048-byte Result");
static_assert(offsetof(BaseMessage, type) == 0 && offsetof(BaseMessage, status) == 4 &&
                  offsetof(BaseMessage, value1) == 8 && offsetof(BaseMessage, value2) == 16 &&
                  offsetof(BaseMessage, message) == 24,
              "BaseMessage keeps the offsets of Result");

// Answer data that a packet keeps for its task; derived records add parsed fields.
class VoveBaseResult {
public:
    VoveBaseResult() = default;
    VoveBaseResult(const VoveBaseResult&) = default;
    VoveBaseResult(VoveBaseResult&&) = default;
    VoveBaseResult& operator=(const VoveBaseResult&) = default;
    VoveBaseResult& operator=(VoveBaseResult&&) = default;
    virtual ~VoveBaseResult() = default;
    // Nothing to do in any record; kept so derived records share one layout of operations.
    virtual void reserved() {}

    std::vector<uint8_t> mData;
};
