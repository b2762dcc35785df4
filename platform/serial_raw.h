// What each operating system provides to the port mapping of platform/serial.h.
#pragma once
#include <string>
#include <vector>

#include "platform/serial.h"

namespace platform {
namespace raw {

// The ports the system itself lists.
bool listSystemSerialPorts(std::vector<SerialPortEntry>& out);
// The device path of a port number no explicit entry maps; empty when there is none.
std::string unmappedSerialPortPath(int port);

}  // namespace raw
}  // namespace platform
