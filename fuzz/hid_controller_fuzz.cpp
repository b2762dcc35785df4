// Arbitrary input reports through the hidapi stand-in into HidController::read, and what it
// returns on into the transport. Input: [input report length][output report length] then
// repeated [size byte][report bytes]; a size byte of 0xFE injects a read error of the next byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libLinker/physical/hid_controller.h"
#include "libLinker/transport/hid_transport.h"
#include "platform/hid.h"
#include "tests/sim/sim_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    sim::unplugAll();
    auto device = sim::SimDevice::create(0x1234, 0x5678, false);
    sim::SimInterface iface;
    iface.inputReportLength = data[0] % 70;
    iface.outputReportLength = data[1] % 70;
    device->addInterface(iface);
    sim::plug(device);

    HidController link(0x0100);
    HidTransport transport(0x0100);
    if (link.open(std::make_shared<LinkParam>(3, 59, 0x1234, 0x5678)) != 0) {
        sim::unplugAll();
        return 0;
    }
    size_t i = 2;
    while (i < size && link.isOpened()) {
        const uint8_t n = data[i++];
        if (n == 0xFE && i < size) {
            device->failReads(data[i++] % 120, 1);
        } else {
            const size_t take = n < size - i ? n : size - i;
            device->queueRawReport(std::vector<uint8_t>(data + i, data + i + take));
            i += take;
        }
        std::vector<uint8_t> out;
        const int r = link.read(out);
        if (r > 0) {
            // Never more than the report holds.
            if (out.size() > iface.inputReportLength || out.size() < 3) __builtin_trap();
            transport.parseRxData(out);
            while (transport.getRxPacketQueueSize() > 0) transport.popRxPacket();
        }
        link.write(out);
    }
    link.close();
    sim::unplugAll();
    return 0;
}
