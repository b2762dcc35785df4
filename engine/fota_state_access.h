#pragma once
#include <cstdint>

// The firmware-update state fields of a handle that the answer checks of the firmware-update
// packets read and write (the busy handling of the second firmware-update mode).
uint32_t fotaModeOf(uint16_t handle);
bool isActiveModeOf(uint16_t handle);
void setActiveModeOf(uint16_t handle, bool active);
void setFotaModeOf(uint16_t handle, uint32_t mode);
