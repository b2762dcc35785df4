/*
 * Answers commits and state queries from a script that tests can change, and logs the payload of
 * both kinds. The log of state queries also serves as the position in the script, so the two
 * cannot be handled apart.
 */
#include "tests/sim/mcu_update_service.h"

namespace sim {

namespace {

constexpr uint16_t kCommit = 0x1102;
constexpr uint16_t kState = 0x1103;

}  // namespace

void McuUpdateService::update(const std::function<void(McuState&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(state_);
}

std::vector<Bytes> McuUpdateService::commits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commits_;
}

std::vector<Bytes> McuUpdateService::stateQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stateQueries_;
}

Bytes McuUpdateService::handle(const NodeCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Bytes payload = call.command.payload();
    if (call.command.cmdId() == kCommit) {
        // Logged before the silent check, so a test can see commits that got no answer.
        commits_.push_back(payload);
        if (state_.silent) return {};
        const bool confirmed =
            payload.size() == 2 && payload[0] == state_.confirmation && payload[1] == state_.confirmation;
        return call.response(confirmed ? 0 : 1, {});
    }
    stateQueries_.push_back(payload);
    if (state_.silent) return {};
    // Counts all state queries so far, silent ones included. With states {1, 1, 0} the answers run
    // 1, 1, 0, 0; a script replaced after two queries continues at its third entry, not its first.
    const size_t i = stateQueries_.size() - 1;
    const uint8_t s = state_.states.empty() ? 0 : state_.states[i < state_.states.size() ? i : state_.states.size() - 1];
    return call.response(s, {});
}

std::shared_ptr<McuUpdateService> addMcuUpdate(EarbudPairSim& pair) {
    auto service = std::make_shared<McuUpdateService>();
    for (uint16_t id : {kCommit, kState})
        pair.onCommand(pair.agent, id, [service](const NodeCall& c) { return service->handle(c); });
    return service;
}

}  // namespace sim
