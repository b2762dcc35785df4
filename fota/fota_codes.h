// The firmware update's vocabulary: modes, status codes, actions and the device's state words,
// each with the text it is logged and reported under.
#pragma once
#include <cstdint>
#include <string>

// "Background" 0, "Active" 1, "Adaptive" for every other value.
std::string getFotaModeName(uint32_t mode);
// "STATUS_SUCCEED" 0 ... "STATUS_READY_TO_UPDATE_FILESYSTEM" 36; 32 and above 36 "STATUS_UNKNOWN".
std::string getFotaStatusName(uint32_t code);
// "RestartFota" 0 ... "Commit" 6; 7 and every other value "UNKNOWN".
std::string getFotaActionName(uint32_t action);
// The device's 16-bit FOTA state word; 0xFFFF "APP_UNKNOWN", values outside the table "UNKNOWN".
std::string getFotaDeviceStateName(int32_t state);

// FOTA status codes the library itself sets.
struct FotaStatus {
    enum : uint32_t { Exception = 1, BinFileNotFound = 7 };
};

// The actions the controls set.
struct FotaAction {
    enum : uint32_t { StartFota = 2, Commit = 6, None = 7 };
};

// State words the library writes and reads back.
struct FotaDeviceState {
    enum : uint32_t {
        MoveWorkingAreaComplete = 0x0101,
        AppEraseStart = 0x0200,
        AppEraseComplete = 0x0201,
        AppWriteStart = 0x0210,
        AppIntegrityCheckSuccess = 0x0211,
    };
};
