// The engine's statuses and result codes, each named here once. A value is its name's index in
// the name tables (statusName, resultCodeName), which print the texts beside the names.
#pragma once
#include <cstdint>

// X(name, text): engine statuses 0 to 9, the status of every result record.
#define DZ_ENGINE_STATUSES(X)          \
    X(Success, "STATUS_SUCCESS")       \
    X(DfuSuccess, "STATUS_DFU_SUCCESS") \
    X(Timeout, "STATUS_TIMEOUT")       \
    X(Cancel, "STATUS_CANCEL")         \
    X(Fail, "STATUS_FAIL")             \
    X(Reboot, "STATUS_REBOOT")         \
    X(Reconnect, "STATUS_RECONNECT")   \
    X(Connect, "STATUS_CONNECT")       \
    X(Disconnect, "STATUS_DISCONNECT") \
    X(Notify, "STATUS_NOTIFY")

// X(name, text): result codes 0 to 37, what a packet's mResultCode says of its last answer.
#define DZ_RESULT_CODES(X)                                                      \
    X(Success, "SUCCESS")                                                       \
    X(Exception, "EXCEPTION")                                                   \
    X(Interrupted, "INTERRUPTED")                                               \
    X(ErrorStatus, "ERROR_STATUS")                                              \
    X(ResponseTimeout, "RESPONSE_TIMEOUT")                                      \
    X(BatteryLevelLow, "BATTERY_LEVEL_LOW")                                     \
    X(WrongPartitionAddr, "WRONG_PARTITION_ADDR")                               \
    X(FotaBinFileNotFound, "FOTA_BIN_FILE_NOT_FOUND")                           \
    X(AbnormallyDisconnected, "ABNORMALLY_DISCONNECTED")                        \
    X(UserCanceled, "USER_CANCELED")                                            \
    X(DeviceCancelled, "DEVICE_CANCELLED")                                      \
    X(DeviceCancelledPartnerLoss, "Device_Cancelled_PartnerLoss")               \
    X(DeviceCancelledFotaFail, "Device_Cancelled_FOTA_FAIL")                    \
    X(DeviceCancelledFotaTimeout, "Device_Cancelled_FOTA_TIMEOUT")              \
    X(DeviceCancelledFotaNotAllowed, "Device_Cancelled_FOTA_NOT_ALLOWED")       \
    X(Reserved0, "RESERVED_0")                                                  \
    X(Reserved1, "RESERVED_1")                                                  \
    X(Reserved2, "RESERVED_2")                                                  \
    X(Reserved3, "RESERVED_3")                                                  \
    X(Reserved4, "RESERVED_4")                                                  \
    X(FotaCanceledByDeviceUnknownReason, "FotaCanceled_ByDevice_UnKnownReason") \
    X(Reserved5, "RESERVED_5")                                                  \
    X(FotaBinFileSizeTooLarge, "FOTA_BIN_FILE_SIZE_TOO_LARGE")                  \
    X(PingFail, "PING_FAIL")                                                    \
    X(RhoFail, "RHO_FAIL")                                                      \
    X(Reserved6, "RESERVED_6")                                                  \
    X(Reserved7, "RESERVED_7")                                                  \
    X(Reserved8, "RESERVED_8")                                                  \
    X(CommitFail, "COMMIT_FAIL")                                                \
    X(CmdRetryFail, "CMD_RETRY_FAIL")                                           \
    X(FotaStartFail, "FOTA_START_FAIL")                                         \
    X(UnexpectedRho, "UNEXPECTED_RHO")                                          \
    X(UnexpectedResponseVoveType, "UNEXPECTED_RESPONSE_VOVE_TYPE")              \
    X(UnexpectedResponseVoveId, "UNEXPECTED_RESPONSE_VOVE_ID")                  \
    X(UnexpectedResponseVoveLength, "UNEXPECTED_RESPONSE_VOVE_LENGTH")          \
    X(RebootFail, "REBOOT_FAIL")                                                \
    X(PartnerBatteryLevelLow, "PARTNER_BATTERY_LEVEL_LOW")                      \
    X(RemoteNotConnected, "REMOTE_NOT_CONNECTED")

// Plain int32_t values, as the records carry them: EngineStatus::Cancel, ResultCode::ErrorStatus.
struct EngineStatus {
#define DZ_CODE_NAME(name, text) name,
    enum : int32_t { DZ_ENGINE_STATUSES(DZ_CODE_NAME) Count };
};

struct ResultCode {
    enum : int32_t { DZ_RESULT_CODES(DZ_CODE_NAME) Count };
#undef DZ_CODE_NAME
};

// Result types of the firmware-update reports and of the MMI-state checks beside them.
struct FotaResultType {
    enum : int32_t {
        Progress = 0x2710,       // overall progress, the percentage as text
        TaskStart = 0x2711,      // "start task %s", "start command %s"
        TimeoutResend = 0x2712,  // a command timed out and goes again
        FwVersion = 0x2713,
        PairFwVersion = 0x2714,
        DeviceStop = 0x2715,     // the device stopped the update itself
        PingFail = 0x2716,
        Reconnect = 0x2717,
        Connected = 0x2718,
        Notice = 0x271A,
        IntegrityChecked = 0x271B,  // the host may commit
        CommitOk = 0x271C,
        CommitFail = 0x271D,
        Cancelled = 0x271E,
        BatteryLow = 0x271F,
        MmiState = 0x138A,
    };
};

static_assert(EngineStatus::Count == 10, "engine statuses 0 to 9");
static_assert(ResultCode::Count == 38, "result codes 0 to 37");
