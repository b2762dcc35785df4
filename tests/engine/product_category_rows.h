// What each product-category text does to a fresh headset (connected-device type 0): the
// expectations shared by the task tests and the end-to-end tests through a device.
#pragma once
#include <cstdint>
#include <string>

namespace pctest {

struct Outcome {
    int32_t chip;
    int32_t category;
    uint32_t fotaMode;
    int32_t dongleLinkMode;
    bool reports;
};

struct Row {
    const char* text;
    Outcome outcome;  // on a fresh headset (connected-device type 0)
};

constexpr bool R = true;   // the category task reports
constexpr bool H = false;  // it hands over to the KVFS step

inline const Row kRows[32] = {
    {"KR7756_HEADSET", {111, 6, 2, 1, R}},
    {"KR7759_HEADSET", {111, 6, 2, 1, R}},
    {"KR7756_EARBUDS", {111, 7, 2, 1, R}},
    {"KR7759_EARBUDS", {111, 7, 2, 1, R}},
    {"KR7756_LEA_DONGLE", {111, 8, 2, 1, R}},
    {"KR7759_LEA_DONGLE", {111, 8, 2, 1, R}},
    {"KR7756_ZLT2_DONGLE", {111, 9, 1, 2, R}},
    {"KR7731", {1, 1, 2, 1, H}},
    {"KR7731_ZLT2_DONGLE", {1, 10, 1, 2, H}},
    {"KR7734_ZLT2_DONGLE", {2, 15, 1, 2, H}},
    {"KR7734", {2, 1, 2, 1, H}},
    {"KR7731_LEA_DONGLE", {1, 2, 2, 1, H}},
    {"KR7731_DUAL_DONGLE", {1, 3, 1, 1, H}},
    {"KR7734_DUAL_CHIP", {22, 4, 2, 1, H}},
    {"KR7731_DUAL_CHIP", {21, 5, 2, 1, H}},
    {"KR7731_HEADSET", {1, 1, 2, 1, H}},
    {"KR7731_EARBUDS", {1, 13, 2, 1, H}},
    {"KR7734_HEADSET", {2, 1, 2, 1, H}},
    {"KR7734_EARBUDS", {2, 14, 2, 1, H}},
    {"KR7731_ZLT1_DONGLE", {1, 0, 1, 1, H}},
    {"KR7756_DUAL_CHIP_BT", {112, 11, 2, 1, H}},
    {"KR7756_DUAL_CHIP_ZLT2_USB", {112, 12, 2, 1, H}},
    {"KR7742D_ZLT2_DONGLE", {113, 16, 1, 1, H}},
    {"KR7742D_ZLT1_DONGLE", {113, 16, 1, 1, H}},
    {"KR7742D_LEA_DONGLE", {113, 17, 2, 1, H}},
    {"KR7731_DUAL_CHIP_BT", {21, 20, 2, 1, H}},
    {"KR7748AM_DUAL_CHIP_MASTER", {114, 21, 2, 1, H}},
    {"KR7742_DUAL_CHIP_SLAVE", {114, 22, 2, 1, H}},
    {"KR7731_8M_DUAL_CHIP_MASTER", {102, 23, 2, 1, H}},
    {"KR7745_HEADSET", {113, 19, 2, 1, H}},  // contains KR774
    {"KR9286_HID_DONGLE", {113, 25, 1, 1, H}},
    {"SOMETHING_ELSE", {-1, 26, 1, 0, R}},
};

inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace pctest
