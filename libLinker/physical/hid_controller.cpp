/*
 * Finds one USB HID interface by vendor id, product id, usage page and optional serial, then
 * exchanges reports with it. open() prepares the ids, report lengths and counters and publishes
 * mDevice last; read() and write() work from that pointer, and null means the link is closed.
 * read() takes the write mutex itself, while write() relies on its caller to hold it. Both pass a
 * failed request to failed(), which closes the link when the device is gone. reopen() works from
 * the ids and serial that the last open() left behind.
 */
#include "libLinker/physical/hid_controller.h"

#include <hidapi.h>

#include <cstring>
#include <exception>
#include <stdexcept>

#include "libLinker/common/log_sink_registry.h"
#include "platform/hid.h"
#include "platform/time.h"

namespace {
constexpr uint8_t kInputReportId = 0x07;
constexpr size_t kReportHeader = 3;  // id, length, channel
constexpr double kRateIntervalMs = 200.0;
}  // namespace

HidController::HidController(uint16_t handle) : AbstractPhysical(handle, "HidController") {}

// Virtual dispatch stops at this class during destruction, so this class's close() runs; with no
// device open it does nothing.
HidController::~HidController() { close(); }

void HidController::step(const std::string& text) { logTagged(mHandle, 2, mTag, "step", text); }

void HidController::error(const std::string& text) { logTagged(mHandle, 0, mTag, "error", text); }

std::string HidController::dump(const uint8_t* data, size_t size) const {
    // While a sensitive packet is in flight only the report header is shown.
    if (isSensitiveInFlight()) return toHexString(data, size < kReportHeader ? size : kReportHeader);
    return toHexString(data, size);
}

int HidController::open(std::shared_ptr<LinkParam> param) {
    step("open(LinkParam *param)");
    if (isOpened()) {
        step("open: isOpened");
        return 0;
    }
    if (!param) {
        error("unable to get device path");
        return -1;
    }
    const int64_t now = platform::monotonicTicks();
    // A fresh tracker keeps what an earlier connection saw from deciding how this one's reports
    // are dumped.
    mReportTracker = sensitive_frames::ReportTracker();
    mReadByteCount = 0;
    mWriteByteCount = 0;
    mReadClock = now;
    mWriteClock = now;
    // Stored before the search, so that after an open() that finds no device, reopen() still looks
    // for the same ids and serial.
    mVid = param->vid;
    mPid = param->pid;
    mSerial = param->serial;

    std::wstring wantedSerial;
    try {
        wantedSerial = utf8ToWstring(mSerial);
    } catch (const std::exception&) {
        error("unable to convert serial");
        return -1;
    }
    step(formatString("[UsbHidPhy] open [%04X:%04X] serial[%s]", mVid, mPid, mSerial.c_str()));

    std::string path;
    bool found = false;
    hid_device_info* list = hid_enumerate(mVid, mPid);
    for (hid_device_info* e = list; e; e = e->next) {
        // hidapi takes an id of 0 as a wildcard, so comparing the ids again makes the match exact.
        // The usage page picks the wanted interface when a device exposes several.
        if (e->vendor_id != mVid || e->product_id != mPid || e->usage_page != kUsagePage) continue;
        if (!wantedSerial.empty() && (!e->serial_number || wantedSerial != e->serial_number)) continue;
        // Copied because hid_free_enumeration() below frees the entry together with its strings.
        path = e->path ? e->path : "";
        found = true;
        break;
    }
    hid_free_enumeration(list);
    if (!found) {
        error("unable to get device path");
        return -1;
    }

    hid_device* device = hid_open_path(path.c_str());
    if (!device) {
        error("unable to open device");
        return -1;
    }
    const platform::HidReportLengths lengths = platform::hidReportLengths(path.c_str());
    // read() requests mInputReportLength bytes into mReportBuffer, so a longer report would
    // overrun it: 64 is accepted, 65 is refused.
    if (lengths.input > kReportBufferSize) {
        step(formatString("[UsbHidPhy] input_report_length=%d. size=%d", static_cast<int>(lengths.input),
                          static_cast<int>(kReportBufferSize)));
        hid_close(device);
        return -1;
    }
    mInputReportLength = lengths.input;
    mOutputReportLength = lengths.output;

    std::wstring deviceSerial;
    std::string serial;
    if (platform::hidGetSerialNumber(device, deviceSerial, 255)) {
        try {
            serial = wstringToUtf8(deviceSerial);
        } catch (const std::exception&) {
            serial.clear();  // an unreadable serial is treated like a missing one
        }
    }
    mSerial = serial;
    param->serial = serial;
    step(formatString("[UsbHidPhy] get [%04X:%04X] serial[%s]", mVid, mPid, mSerial.c_str()));

    mDeviceId = formatString("%04x:%04x", mVid, mPid);
    mDevice = device;  // published last: the link counts as open only when fully set up
    step(formatString("[UsbHidPhy] open: %s", mDeviceId.c_str()));
    return 0;
}

// A lost device closes the link here and gives -2, so isOpened() is already false when the caller
// sees the result; other codes leave the device open. This runs with mWriteMutex held, which works
// because close() does not take that mutex.
int HidController::failed(uint32_t code) {
    if (code == platform::kHidErrorDeviceNotConnected) {
        mLastOsError = code;
        close();
        return -2;
    }
    if (mLastOsError.load() == code && code != 0) return 0;  // a repeated error is reported once
    mLastOsError = code;
    return -3;
}

int HidController::read(std::vector<uint8_t>& out) {
    if (!isOpened()) {
        error("[UsbHidPhy] no device to read");
        return -1;
    }
    // Clearing the length byte keeps a request that delivers too little from being parsed with the
    // previous report's length.
    mReportBuffer[0] = kInputReportId;
    mReportBuffer[1] = 0;
    mReportBuffer[2] = 0;
    int delivered = 0;
    {
        // Keeps the report request apart from writes. The block ends before the report is parsed
        // and logged, so writers wait only for the request.
        std::lock_guard<std::mutex> lock(mWriteMutex);
        hid_device* device = mDevice.load();
        if (!device) {  // closed by a writer since the check above
            error("[UsbHidPhy] no device to read");
            return -1;
        }
        delivered = platform::hidGetInputReport(device, mReportBuffer, mInputReportLength);
        if (delivered < 0) {
            const uint32_t code = platform::hidLastError();
            error(formatString("[UsbHidPhy] Unable to read, err %d.", static_cast<int>(code)));
            return failed(code);
        }
    }
    // The length byte counts the data after the 3 header bytes. With 64 bytes delivered, 1 to 61
    // is accepted and 62 or more is dropped.
    const int length = mReportBuffer[1];
    if (length == 0) return 0;
    // Never take data from beyond what the device delivered in this report.
    if (length > delivered - static_cast<int>(kReportHeader)) {
        logTagged(mHandle, 0, mTag, "warning", formatString("[UsbHidPhy] drop invalid hid data: %d", length));
        return 0;
    }
    const size_t total = static_cast<size_t>(length) + kReportHeader;
    // The header goes to the caller too: a length of 10 adds 13 bytes to out, and the log line
    // shows 10.
    out.insert(out.end(), mReportBuffer, mReportBuffer + total);
    // A report with a part of a sensitive command's frame shows its header only.
    const bool secret = mReportTracker.carriesSecret(mReportBuffer[2], mReportBuffer + kReportHeader,
                                                     static_cast<size_t>(length));
    // Even when the tracker finds nothing secret, dump() still cuts the text to the header while a
    // sensitive packet is in flight.
    const std::string shown =
        secret ? sensitive_frames::redacted(mReportBuffer, total, kReportHeader) : dump(mReportBuffer, total);
    step(formatString("[%s] Read(%d) : %s", mDeviceId.c_str(), length, shown.c_str()));

    const int64_t now = platform::monotonicTicks();
    const double elapsedMs = static_cast<double>(now - mReadClock) / platform::kTicksPerMs;
    // 3000 bytes counted over 250 ms are logged as 3000 * 1000 / 250 = 12000 B/s, then a new
    // interval starts.
    if (elapsedMs > kRateIntervalMs) {
        LogSinkRegistry::log(mHandle, 2,
                             formatString("class = HidController, port = %s, state = read, data_rate = %.2f B/s",
                                          mDeviceId.c_str(), mReadByteCount * 1000.0 / elapsedMs));
        mReadClock = now;
        mReadByteCount = 0;
    } else {
        mReadByteCount += static_cast<uint32_t>(length);
    }
    return static_cast<int>(out.size());
}

// Does not lock mWriteMutex, because the caller already holds it and a std::mutex must not be
// locked twice by one thread.
int HidController::write(const std::vector<uint8_t>& data) {
    hid_device* device = mDevice.load();
    if (!device) {
        error("[UsbHidPhy] no object");
        return -1;
    }
    step(formatString("[%s] Write(%d) : %s", mDeviceId.c_str(), static_cast<int>(data.size()),
                      dump(data.data(), data.size()).c_str()));
    std::vector<uint8_t> report(data);
    // Short data is padded with zeros to the full output report; with a report length of 64, a
    // 10-byte packet goes out as 64 bytes and counts as 64 in the rate.
    if (report.size() < mOutputReportLength) report.resize(mOutputReportLength, 0);
    if (!platform::hidSetOutputReport(device, report.data(), report.size())) {
        const uint32_t code = platform::hidLastError();
        error(formatString("[%s] Unable to write, err %d.", mDeviceId.c_str(), static_cast<int>(code)));
        return failed(code);
    }
    const int64_t now = platform::monotonicTicks();
    const double elapsedMs = static_cast<double>(now - mWriteClock) / platform::kTicksPerMs;
    if (elapsedMs > kRateIntervalMs) {
        LogSinkRegistry::log(mHandle, 2,
                             formatString("class = HidController, port = %s, write_rate = %.2f B/s", mDeviceId.c_str(),
                                          mWriteByteCount * 1000.0 / elapsedMs));
        mWriteClock = now;
        mWriteByteCount = 0;
    } else {
        mWriteByteCount += static_cast<uint32_t>(report.size());
    }
    return 0;
}

int HidController::close() {
    // The exchange hands the pointer to one caller only, so two overlapping closes cannot free the
    // device twice.
    if (hid_device* device = mDevice.exchange(nullptr)) {
        hid_close(device);
        step("[UsbHidPhy] Close Success.");
    }
    return 0;
}

void HidController::reopen() {
    try {
        // Must come first: open() returns 0 at once while a device is still set.
        close();
        auto param = std::make_shared<LinkParam>(LinkParam::kLinkTypeUsbHid, 59, mVid, mPid);
        // Bind the same unit again: an identical device on the bus must not be taken instead.
        param->serial = mSerial;
        open(param);
    } catch (const std::exception& e) {
        logTagged(mHandle, 0, mTag, "exception", e.what());
    }
}
