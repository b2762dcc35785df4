// The API names and the request methods of a device. The records themselves live beside
// the scheduler that runs them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/api_record.h"

// Printable name of an API id; "NONE" for ids without a name.
std::string apiName(int apiId);

// The request methods of a device: the API id each queues and the control key that
// ends its record. Every one of them queues with priority 0 (High).
constexpr uint32_t kApiRequestPriority = 0;

struct ApiRequestEntry {
    const char* method;
    int32_t apiId;
    const char* lockerKey;
};

extern const ApiRequestEntry kApiRequestTable[];
extern const size_t kApiRequestTableSize;
