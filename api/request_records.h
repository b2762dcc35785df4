// Host records that request methods copy into API record blocks.
#pragma once
#include <cstdint>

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

// Mouse key remap, packed to 204 bytes; the handler reads the rest.
#pragma pack(push, 1)
struct KeyRemapRecord {
    uint8_t keyId = 0;
    uint8_t keyType = 0;
    uint8_t body[202] = {};
};
#pragma pack(pop)
static_assert(sizeof(KeyRemapRecord) == 204, "key remap record layout");
