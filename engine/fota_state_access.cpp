#include "engine/fota_state_access.h"

#include <map>
#include <mutex>

// Interim store until the per-handle firmware-update record is wired in here.
namespace {
struct State {
    uint32_t fotaMode = 1;
    bool active = true;
};
std::mutex gMutex;
std::map<uint16_t, State>& states() {
    static std::map<uint16_t, State> s;
    return s;
}
}  // namespace

uint32_t fotaModeOf(uint16_t handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    return states()[handle].fotaMode;
}

bool isActiveModeOf(uint16_t handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    return states()[handle].active;
}

void setActiveModeOf(uint16_t handle, bool active) {
    std::lock_guard<std::mutex> lock(gMutex);
    states()[handle].active = active;
}

void setFotaModeOf(uint16_t handle, uint32_t mode) {
    std::lock_guard<std::mutex> lock(gMutex);
    states()[handle].fotaMode = mode;
}
