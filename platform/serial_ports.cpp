// The port-number mapping and the port listing's hook, the same on every platform; what the
// operating system itself lists and where an unmapped number leads are in platform/<os>/.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/serial_raw.h"

namespace platform {
namespace {

std::mutex gMutex;
std::map<int, std::string> gPaths;
SerialPortLister gLister;

}  // namespace

void setSerialPortPath(int port, const std::string& devicePath) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPaths[port] = devicePath;
}

void clearSerialPortPaths() {
    std::lock_guard<std::mutex> lock(gMutex);
    gPaths.clear();
}

std::string serialPortPath(int port) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gPaths.find(port);
        if (it != gPaths.end()) return it->second;
    }
    return raw::unmappedSerialPortPath(port);
}

bool listSerialPorts(std::vector<SerialPortEntry>& out) {
    out.clear();
    SerialPortLister lister;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        lister = gLister;
    }
    if (lister) return lister(out);
    return raw::listSystemSerialPorts(out);
}

void setSerialPortLister(SerialPortLister lister) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLister = std::move(lister);
}

}  // namespace platform
