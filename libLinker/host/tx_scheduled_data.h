#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Offers travel their priority as a plain int (getPriority).
enum class TxSchedulePriority : int {
    High = 0,
    Middle = 1,
    Low = 2,
    None = 3,
};

// What the Tx scheduler asks of an offer (a control).
class ITxScheduledData {
public:
    virtual ~ITxScheduledData() = default;
    // The next bytes to send; empty when nothing is due.
    virtual std::vector<uint8_t> getData() = 0;
    virtual int getPriority() = 0;
    virtual std::string getLockerKey() = 0;
};

// Where the Tx scheduler hands selected bytes and lock expiries.
class ITxScheduleListener {
public:
    virtual bool onScheduleUpdated(const std::vector<uint8_t> data) = 0;
    virtual void onScheduleTimeout(ITxScheduledData* data) = 0;
    virtual ~ITxScheduleListener() = default;
};
