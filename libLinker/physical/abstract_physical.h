#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Link parameters of one connection, shared between the host and its physical link.
struct LinkParam {
    static constexpr int32_t kLinkTypeUart = 2;
    static constexpr int32_t kLinkTypeUsbHid = 3;
    static constexpr int32_t kMinMtu = 23;

    LinkParam(int32_t linkType, int32_t mtu, uint16_t vid, uint16_t pid)
        : linkType(linkType), mtu(mtu < kMinMtu ? kMinMtu : mtu), vid(vid), pid(pid) {}

    int32_t linkType;
    int32_t mtu;
    uint16_t vid;
    uint16_t pid;
    std::string serial;  // UTF-8; empty = any device. A successful HID open writes the device's serial here.

    // COM-port link only (link type 2): the port's number, baud rate, handshake mode
    // (0 none, 1 hardware, 2 XON/XOFF) and whether DTR is raised while the port is open.
    int32_t comPort = 0;
    uint32_t baudRate = 115200;
    int32_t handshake = 0;
    bool dtr = false;
};

// Base of every physical link (USB HID, COM port).
class AbstractPhysical {
public:
    AbstractPhysical(uint16_t handle, const std::string& className);
    virtual ~AbstractPhysical();

    // 0 = open (or already open), -1 = failed.
    virtual int open(std::shared_ptr<LinkParam> param) = 0;
    virtual int reserved() = 0;
    virtual int close() = 0;
    virtual bool isOpened() = 0;
    // Appends to out. >0 = new size of out, 0 = nothing, -1 not open, -2 device gone, -3 other error.
    virtual int read(std::vector<uint8_t>& out) = 0;
    // >=0 done, -1 not open, -2 device gone, -3 other error. The caller holds getWriteMutex().
    virtual int write(const std::vector<uint8_t>& data) = 0;
    virtual void reopen() = 0;

    // Serialises device access: held by every writer around write(), and by the HID read around its
    // report request.
    std::mutex& getWriteMutex() { return mWriteMutex; }
    // OS error code of the last failed read or write; 0 until one fails, never cleared by a success.
    uint32_t getLastOsError() const { return mLastOsError.load(); }
    uint16_t getHandle() const { return mHandle; }
    const std::string& getTag() const { return mTag; }

    // Marks a sensitive packet in flight on this connection; calls nest (each true is matched by a
    // false). While any is in flight, report dumps print no data bytes.
    void setSensitiveInFlight(bool inFlight);
    bool isSensitiveInFlight() const { return mSensitiveInFlight.load() > 0; }

    AbstractPhysical(const AbstractPhysical&) = delete;
    AbstractPhysical& operator=(const AbstractPhysical&) = delete;

protected:
    std::mutex mWriteMutex;
    std::string mTag;
    std::atomic<uint32_t> mLastOsError{0};  // written under the write mutex, read by the host's threads
    uint16_t mHandle;
    std::atomic<int> mSensitiveInFlight{0};
};
