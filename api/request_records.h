// Host records that request methods copy into API record blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dazaru_key_remap.h"

// Noise-cancellation settings, 24 bytes.
struct AncSettingsRecord {
    uint32_t mAncMode = 0;
    uint32_t mAncParam = 0;
    double mAncGain = 0;
    double mPassThruGain = 0;
};
static_assert(sizeof(AncSettingsRecord) == 24, "ANC record layout");

// Gesture settings: a side selector and the actions of ten gestures.
struct GestureSettingsRecord {
    int32_t side = 0;
    int32_t actions[10] = {};
};
static_assert(sizeof(GestureSettingsRecord) == 44, "gesture record layout");

// Key remaps (MarcoKeyEvent, MouseKeyReMapInfo, KBKeyReMapInfo): the host's packed records,
// copied byte for byte into the 204- and 174-byte blocks.
static_assert(sizeof(MarcoKeyEvent) == 5 && offsetof(MarcoKeyEvent, pressstarttime) == 1 &&
                  offsetof(MarcoKeyEvent, keyinterveltime) == 3,
              "macro event layout");
static_assert(sizeof(MouseKeyReMapInfo) == 204 && offsetof(MouseKeyReMapInfo, consumerkeycode) == 2 &&
                  offsetof(MouseKeyReMapInfo, marco_name) == 6 && offsetof(MouseKeyReMapInfo, marcoplaymode) == 22 &&
                  offsetof(MouseKeyReMapInfo, marcorepeattime) == 23 &&
                  offsetof(MouseKeyReMapInfo, marcoevents) == 24 &&
                  offsetof(MouseKeyReMapInfo, firekeyrepeattimes) == 199 &&
                  offsetof(MouseKeyReMapInfo, dpiAction) == 201 && offsetof(MouseKeyReMapInfo, dpilockval) == 202,
              "mouse key remap layout");
static_assert(sizeof(KBKeyReMapInfo) == 174 && offsetof(KBKeyReMapInfo, mouse) == 6 &&
                  offsetof(KBKeyReMapInfo, marco_name) == 7 && offsetof(KBKeyReMapInfo, marcoplaymode) == 23 &&
                  offsetof(KBKeyReMapInfo, marcoevents) == 24,
              "keyboard key remap layout");
