// The device side of a COM-port link: a pseudo-terminal whose slave the library opens as
// its port, while the test reads and writes the master like the device's UART would.
#pragma once
#include <cstdint>
#include <string>
#include <termios.h>
#include <vector>

// Bytes as the device's XON/XOFF escaping puts them on the wire: 0x77, 0x11 and 0x13 become
// 0x77 followed by 0x88, 0xEE and 0xEC.
std::vector<uint8_t> xonXoffEscaped(const std::vector<uint8_t>& data);

class UartPtySim {
public:
    UartPtySim();
    ~UartPtySim();
    UartPtySim(const UartPtySim&) = delete;
    UartPtySim& operator=(const UartPtySim&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }

    // Bytes as the device puts them on the wire.
    bool send(const std::vector<uint8_t>& bytes);
    // What the library wrote: waits (bounded) until `count` bytes arrived, returns what came.
    std::vector<uint8_t> receive(size_t count, int maxWaitMs = 3000);
    // Whatever has arrived, without waiting.
    std::vector<uint8_t> drain();
    // The line settings the library applied to its end.
    bool settings(termios& out) const;
    // Pulls the plug: the library's next write fails.
    void hangUp();

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;  // keeps the line up while the library reopens its end
    std::string slavePath_;
};
