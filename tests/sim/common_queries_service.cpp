#include "tests/sim/common_queries_service.h"

namespace sim {

void addCommonQueries(EarbudPairSim& pair) {
    // The list starts at byte 6.
    pair.onCommand(0x0D00, [](const NodeCall& c) { return c.reply(0x5B, c.node.destinations); });
    // Status, channel.
    pair.onCommand(0x0CD4, [](const NodeCall& c) { return c.response(0x00, {c.node.agentChannel}); });
    // Byte 6 carries nothing, byte 7 the role.
    pair.onCommand(0x0CC4, [](const NodeCall& c) { return c.response(0x00, {c.node.role}); });
    // The status of the remote device whose address is the payload.
    pair.onCommand(0x2C93, [](const NodeCall& c) {
        const auto it = c.node.leStatus.find(c.command.payload());
        return c.response(it == c.node.leStatus.end() ? uint8_t{0xFF} : it->second, {});
    });
}

}  // namespace sim
