// The API names and the request methods of a device. The records themselves live beside
// the scheduler that runs them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/api_ids.h"
#include "engine/api_record.h"
#include "engine/control_keys.h"

// Printable name of an API id; "NONE" for ids without a name.
std::string apiName(int apiId);

// The request methods of a device: the API id each queues and the control that serves it,
// whose key ends the record. Every one of them queues with priority 0 (High).
constexpr uint32_t kApiRequestPriority = 0;

struct ApiRequestEntry {
    ApiId apiId;
    const char* method;
    ControlKind control;
};

extern const ApiRequestEntry kApiRequestTable[];
extern const size_t kApiRequestTableSize;

// The row of an API id, or nullptr when no request method queues it.
const ApiRequestEntry* findApiRequest(ApiId apiId);
