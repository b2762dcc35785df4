// Serial ports as the COM-port link sees them: opened by port number, configured like a
// Windows comm device (queues, event mask, timeouts, a DCB-like state), read without
// waiting, written with a bounded wait. Every call returns 0 or the OS error code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct SerialPort;                    // one open port
using SerialHandle = SerialPort*;     // nullptr = not open

constexpr uint32_t kSerialTimeoutMax = 0xFFFFFFFFu;

// Time-outs in milliseconds. Reads always return at once with what has arrived (the
// library asks for nothing else); a write waits at most writeConstant + writeMultiplier
// per byte, then returns what it managed to write.
struct SerialTimeouts {
    uint32_t readInterval = 0;
    uint32_t readMultiplier = 0;
    uint32_t readConstant = 0;
    uint32_t writeMultiplier = 0;
    uint32_t writeConstant = 0;
};

enum class SerialParity : uint8_t { None = 0, Odd = 1, Even = 2 };
enum class SerialStopBits : uint8_t { One = 0, Two = 2 };
enum class SerialLineControl : uint8_t { Disable = 0, Enable = 1, Handshake = 2 };

// The subset of a port's state the library sets. Fields a platform cannot express are kept
// as given (DSR output flow and the XON/XOFF limits on Linux; DTR handshake has no Linux
// equivalent and acts as Enable).
struct SerialState {
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
    bool parityCheck = false;
    bool outCtsFlow = false;
    bool outDsrFlow = false;
    SerialLineControl dtrControl = SerialLineControl::Enable;
    SerialLineControl rtsControl = SerialLineControl::Enable;
    bool outXonXoff = false;
    bool inXonXoff = false;
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
    uint16_t xonLimit = 2048;
    uint16_t xoffLimit = 512;
};

// Port number -> device path. An explicit entry wins; otherwise the port listing's entry of
// that number is used. Tests point a number at a pseudo-terminal.
void setSerialPortPath(int port, const std::string& devicePath);
void clearSerialPortPaths();
// Empty when the number maps to nothing.
std::string serialPortPath(int port);

int serialOpen(int port, SerialHandle& out);
int serialClose(SerialHandle handle);
int serialSetupQueues(SerialHandle handle, uint32_t inBytes, uint32_t outBytes);
int serialSetEventMask(SerialHandle handle, uint32_t mask);
int serialGetTimeouts(SerialHandle handle, SerialTimeouts& out);
int serialSetTimeouts(SerialHandle handle, const SerialTimeouts& timeouts);
int serialGetState(SerialHandle handle, SerialState& out);
int serialSetState(SerialHandle handle, const SerialState& state);
// Raise or lower DTR. A port without modem lines (a pseudo-terminal) counts as success.
int serialSetDtr(SerialHandle handle, bool on);
int serialRead(SerialHandle handle, uint8_t* buffer, size_t capacity, size_t& got);
int serialWrite(SerialHandle handle, const uint8_t* data, size_t size, size_t& written);

// One present serial port, as the OS lists it.
struct SerialPortEntry {
    std::wstring instanceId;
    std::wstring description;
    std::wstring friendlyName;  // ends in "(COMn)"
    int port = 0;
    std::string devicePath;
};

// Present ports; false when the list cannot be obtained.
bool listSerialPorts(std::vector<SerialPortEntry>& out);
// Replaces the OS listing (tests: pseudo-terminals are not listed by the OS); an empty
// function restores it.
using SerialPortLister = std::function<bool(std::vector<SerialPortEntry>&)>;
void setSerialPortLister(SerialPortLister lister);

}  // namespace platform
