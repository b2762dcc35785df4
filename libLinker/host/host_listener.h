#pragma once
#include <cstdint>
#include <vector>

class ITxScheduledData;

class IHostDataListener {
public:
    virtual ~IHostDataListener() = default;
    // True when the frame is taken; it is then offered no further.
    virtual bool onHostPacketReceived(const std::vector<uint8_t> frame) = 0;
    // A lock expiry of the Tx scheduler; item may be null.
    virtual void onHostScheduleTimeout(ITxScheduledData* item) = 0;
};

class IHostStateListener {
public:
    virtual ~IHostStateListener() = default;
    virtual void onHostConnected() = 0;
    virtual void onHostDisconnected() = 0;
    virtual void onHostWaitingConnectable() = 0;
    virtual void onHostInitialized() = 0;
    virtual void onHostError(int code) = 0;
    virtual uint16_t getHandle() = 0;
};
