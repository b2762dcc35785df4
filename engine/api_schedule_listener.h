// What a device's API scheduler and its controls tell the device about API records.
#pragma once
#include <string>

#include "engine/api_record.h"

class IApiScheduleListener {
public:
    virtual ~IApiScheduleListener() = default;
    // A record's turn has come: run it. Called without any scheduler lock held.
    virtual void onScheduleUpdated(ApiInfo info) = 0;
    virtual void onScheduleTimeout(ApiInfo info) = 0;
    // A control delivered an ending result for the record `recordId` (kNoApiRecord when
    // the result belongs to no record, which then ends nothing).
    virtual void onScheduleComplete(const std::string& lockerKey, ApiRecordId recordId) = 0;
    // A control timed out: every waiting record is dropped.
    virtual void onScheduleClear(const std::string& lockerKey) = 0;
};
