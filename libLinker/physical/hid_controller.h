#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libLinker/physical/abstract_physical.h"
#include "libLinker/physical/string_utils.h"
#include "libLinker/transport/sensitive_frames.h"

typedef struct hid_device_ hid_device;

// USB HID physical link: finds the vendor interface (usage page 0xFF13) with hidapi, then polls
// input report 0x07 and sends output reports through the platform's HID report calls.
class HidController : public AbstractPhysical {
public:
    static constexpr uint16_t kUsagePage = 0xFF13;
    static constexpr size_t kReportBufferSize = 64;

    explicit HidController(uint16_t handle);
    ~HidController() override;

    int open(std::shared_ptr<LinkParam> param) override;
    int reserved() override { return 0; }
    int close() override;
    bool isOpened() override { return mDevice.load() != nullptr; }
    int read(std::vector<uint8_t>& out) override;
    int write(const std::vector<uint8_t>& data) override;
    void reopen() override;

private:
    void step(const std::string& text);
    void error(const std::string& text);
    // Shared handling of a failed report request; returns the read/write result.
    int failed(uint32_t code);
    std::string dump(const uint8_t* data, size_t size) const;

    // A write that finds the device gone closes it while the receive thread may be about to read.
    std::atomic<hid_device*> mDevice{nullptr};
    size_t mInputReportLength = 0;
    size_t mOutputReportLength = 0;
    uint16_t mVid = 0;
    uint16_t mPid = 0;
    std::string mSerial;
    std::string mDeviceId;
    uint8_t mReportBuffer[kReportBufferSize] = {};
    // Which input reports carry a sensitive command's frame; read by the receive thread only.
    sensitive_frames::ReportTracker mReportTracker;
    uint32_t mReadByteCount = 0;
    int64_t mReadClock = 0;
    uint32_t mWriteByteCount = 0;
    int64_t mWriteClock = 0;
};
