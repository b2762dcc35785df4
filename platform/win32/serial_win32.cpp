#include "platform/serial.h"
#include "platform/serial_raw.h"

#include <windows.h>
#include <initguid.h>  // before devguid.h, so the class GUIDs are defined here
#include <devguid.h>
#include <setupapi.h>

#include <cwchar>
#include <map>
#include <mutex>

namespace platform {

struct SerialPort {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

constexpr DWORD kPropertyBytes = 260;   // registry property buffers
constexpr DWORD kInstanceIdChars = 260;

int lastError() {
    const DWORD code = GetLastError();
    return code != 0 ? static_cast<int>(code) : static_cast<int>(ERROR_GEN_FAILURE);
}

bool valid(SerialHandle h) { return h && h->handle != INVALID_HANDLE_VALUE; }

std::wstring widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n);
    return out;
}

std::string devicePathOf(int port) { return "\\\\.\\COM" + std::to_string(port); }

int portNumberOf(const std::wstring& friendlyName) {
    if (friendlyName.size() < 3) return 0;
    const size_t at = friendlyName.find(L"COM");
    if (at == std::wstring::npos) return 0;
    const long n = std::wcstol(friendlyName.c_str() + at + 3, nullptr, 0);
    return n > 0 && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
}

std::wstring registryText(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    // One character more than offered to the call, so the text always ends.
    wchar_t buffer[kPropertyBytes / sizeof(wchar_t) + 1] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE*>(buffer),
                                           kPropertyBytes, nullptr))
        return std::wstring();
    return std::wstring(buffer, wcsnlen(buffer, kPropertyBytes / sizeof(wchar_t)));
}

bool listFromSetupApi(std::vector<SerialPortEntry>& out) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return false;
    SP_DEVINFO_LIST_DETAIL_DATA_W detail{};
    detail.cbSize = sizeof detail;
    if (!SetupDiGetDeviceInfoListDetailW(set, &detail)) {
        SetupDiDestroyDeviceInfoList(set);
        return false;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        if (!SetupDiEnumDeviceInfo(set, index, &info)) break;
        SerialPortEntry entry;
        wchar_t instance[kInstanceIdChars + 1] = {};
        if (SetupDiGetDeviceInstanceIdW(set, &info, instance, kInstanceIdChars, nullptr))
            entry.instanceId.assign(instance, wcsnlen(instance, kInstanceIdChars));
        entry.description = registryText(set, info, SPDRP_DEVICEDESC);
        entry.friendlyName = registryText(set, info, SPDRP_FRIENDLYNAME);
        entry.port = portNumberOf(entry.friendlyName);
        if (entry.port > 0) entry.devicePath = devicePathOf(entry.port);
        out.push_back(std::move(entry));
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}

BYTE parityCode(SerialParity p) {
    switch (p) {
        case SerialParity::Odd: return ODDPARITY;
        case SerialParity::Even: return EVENPARITY;
        default: return NOPARITY;
    }
}

DWORD dtrCode(SerialLineControl c) {
    switch (c) {
        case SerialLineControl::Disable: return DTR_CONTROL_DISABLE;
        case SerialLineControl::Handshake: return DTR_CONTROL_HANDSHAKE;
        default: return DTR_CONTROL_ENABLE;
    }
}

DWORD rtsCode(SerialLineControl c) {
    switch (c) {
        case SerialLineControl::Disable: return RTS_CONTROL_DISABLE;
        case SerialLineControl::Handshake: return RTS_CONTROL_HANDSHAKE;
        default: return RTS_CONTROL_ENABLE;
    }
}

SerialLineControl lineOf(DWORD code, DWORD handshake) {
    if (code == handshake) return SerialLineControl::Handshake;
    return code == 0 ? SerialLineControl::Disable : SerialLineControl::Enable;
}

}  // namespace

// ---- port number -> path ----

namespace raw {

bool listSystemSerialPorts(std::vector<SerialPortEntry>& out) { return listFromSetupApi(out); }

// Windows opens a COM port by its name, listed or not.
std::string unmappedSerialPortPath(int port) { return port > 0 ? devicePathOf(port) : std::string(); }

}  // namespace raw

// ---- port I/O ----

int serialOpen(int port, SerialHandle& out) {
    out = nullptr;
    const std::string path = serialPortPath(port);
    if (path.empty()) return ERROR_FILE_NOT_FOUND;
    const std::wstring wide = widen(path);
    if (wide.empty()) return ERROR_INVALID_NAME;
    // Exclusive, synchronous I/O.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    SerialPort* p = new SerialPort;
    p->handle = h;
    out = p;
    return 0;
}

int serialClose(SerialHandle handle) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    if (!CloseHandle(handle->handle)) return lastError();  // the port stays open
    delete handle;
    return 0;
}

int serialSetupQueues(SerialHandle handle, uint32_t inBytes, uint32_t outBytes) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    return SetupComm(handle->handle, inBytes, outBytes) ? 0 : lastError();
}

int serialSetEventMask(SerialHandle handle, uint32_t mask) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    return SetCommMask(handle->handle, mask) ? 0 : lastError();
}

int serialGetTimeouts(SerialHandle handle, SerialTimeouts& out) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    COMMTIMEOUTS t{};
    if (!GetCommTimeouts(handle->handle, &t)) return lastError();
    out.readInterval = t.ReadIntervalTimeout;
    out.readMultiplier = t.ReadTotalTimeoutMultiplier;
    out.readConstant = t.ReadTotalTimeoutConstant;
    out.writeMultiplier = t.WriteTotalTimeoutMultiplier;
    out.writeConstant = t.WriteTotalTimeoutConstant;
    return 0;
}

int serialSetTimeouts(SerialHandle handle, const SerialTimeouts& timeouts) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = timeouts.readInterval;
    t.ReadTotalTimeoutMultiplier = timeouts.readMultiplier;
    t.ReadTotalTimeoutConstant = timeouts.readConstant;
    t.WriteTotalTimeoutMultiplier = timeouts.writeMultiplier;
    t.WriteTotalTimeoutConstant = timeouts.writeConstant;
    return SetCommTimeouts(handle->handle, &t) ? 0 : lastError();
}

int serialGetState(SerialHandle handle, SerialState& out) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle->handle, &dcb)) return lastError();
    out.baudRate = dcb.BaudRate;
    out.byteSize = dcb.ByteSize;
    out.parity = dcb.Parity == ODDPARITY ? SerialParity::Odd
                 : dcb.Parity == EVENPARITY ? SerialParity::Even
                                            : SerialParity::None;
    out.stopBits = dcb.StopBits == TWOSTOPBITS ? SerialStopBits::Two : SerialStopBits::One;
    out.parityCheck = dcb.fParity != 0;
    out.outCtsFlow = dcb.fOutxCtsFlow != 0;
    out.outDsrFlow = dcb.fOutxDsrFlow != 0;
    out.dtrControl = lineOf(dcb.fDtrControl, DTR_CONTROL_HANDSHAKE);
    out.rtsControl = lineOf(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
    out.outXonXoff = dcb.fOutX != 0;
    out.inXonXoff = dcb.fInX != 0;
    out.xonChar = static_cast<uint8_t>(dcb.XonChar);
    out.xoffChar = static_cast<uint8_t>(dcb.XoffChar);
    out.xonLimit = dcb.XonLim;
    out.xoffLimit = dcb.XoffLim;
    return 0;
}

int serialSetState(SerialHandle handle, const SerialState& s) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Everything the library does not set keeps the driver's value.
    if (!GetCommState(handle->handle, &dcb)) return lastError();
    dcb.BaudRate = s.baudRate;
    dcb.ByteSize = s.byteSize;
    dcb.Parity = parityCode(s.parity);
    dcb.StopBits = s.stopBits == SerialStopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fParity = s.parityCheck ? 1 : 0;
    dcb.fOutxCtsFlow = s.outCtsFlow ? 1 : 0;
    dcb.fOutxDsrFlow = s.outDsrFlow ? 1 : 0;
    dcb.fDtrControl = dtrCode(s.dtrControl);
    dcb.fRtsControl = rtsCode(s.rtsControl);
    dcb.fOutX = s.outXonXoff ? 1 : 0;
    dcb.fInX = s.inXonXoff ? 1 : 0;
    dcb.XonChar = static_cast<char>(s.xonChar);
    dcb.XoffChar = static_cast<char>(s.xoffChar);
    dcb.XonLim = s.xonLimit;
    dcb.XoffLim = s.xoffLimit;
    return SetCommState(handle->handle, &dcb) ? 0 : lastError();
}

int serialSetDtr(SerialHandle handle, bool on) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    return EscapeCommFunction(handle->handle, on ? SETDTR : CLRDTR) ? 0 : lastError();
}

int serialRead(SerialHandle handle, uint8_t* buffer, size_t capacity, size_t& got) {
    got = 0;
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    if (capacity == 0) return 0;
    if (!buffer) return ERROR_INVALID_PARAMETER;
    DWORD n = 0;
    const DWORD ask = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    if (!ReadFile(handle->handle, buffer, ask, &n, nullptr)) return lastError();
    got = n;
    return 0;
}

int serialWrite(SerialHandle handle, const uint8_t* data, size_t size, size_t& written) {
    written = 0;
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    if (size == 0) return 0;
    if (!data) return ERROR_INVALID_PARAMETER;
    // The port's write time-outs bound the wait; a time-out reports what went out.
    while (written < size) {
        const size_t left = size - written;
        const DWORD ask = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!WriteFile(handle->handle, data + written, ask, &n, nullptr)) return lastError();
        written += n;
        if (n < ask) break;
    }
    return 0;
}

}  // namespace platform
