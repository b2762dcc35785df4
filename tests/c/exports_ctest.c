/* The start-up exports called from C: the public header must compile as C, and the Result
 * records reach a C callback by value, as C passes them. Exits non-zero on the first failure. */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "DazaruHidCoreLib.h"

/* From the simulated earbud pair that the test programs are linked with. */
void dz_sim_plug_earbud_pair(uint16_t vid, uint16_t pid);
void dz_sim_unplug_all(void);

#define MAX_RESULTS 64

static atomic_flag g_lock = ATOMIC_FLAG_INIT;
static Result g_results[MAX_RESULTS];
static int g_result_count;
static atomic_int g_log_lines;
static atomic_int g_bad_log_lines;
static int g_failures;

#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++g_failures;                                                   \
        }                                                                   \
    } while (0)

static void lock(void) {
    while (atomic_flag_test_and_set(&g_lock)) {
    }
}
static void unlock(void) { atomic_flag_clear(&g_lock); }

static void sleep_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {0, (long)ms * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

/* The record arrives by value: a copy of its own, which outlives the caller's. */
static void on_result(Result result) {
    lock();
    if (g_result_count < MAX_RESULTS) g_results[g_result_count++] = result;
    unlock();
}

static void on_log(int level, const char* text) {
    atomic_fetch_add(&g_log_lines, 1);
    if (level < 0 || level > 2 || !text || !text[0]) atomic_fetch_add(&g_bad_log_lines, 1);
}

static int count_results(int type) {
    int n = 0;
    lock();
    for (int i = 0; i < g_result_count; ++i)
        if (g_results[i].type == type) ++n;
    unlock();
    return n;
}

static int find_result(int type, Result* out) {
    int found = 0;
    lock();
    for (int i = 0; i < g_result_count && !found; ++i)
        if (g_results[i].type == type) {
            *out = g_results[i];
            found = 1;
        }
    unlock();
    return found;
}

/* Bounded by the count of polls only, as a safety net. */
static int wait_for_result(int type) {
    for (int i = 0; i < 5000; ++i) {
        if (count_results(type) > 0) return 1;
        sleep_ms(1);
    }
    return 0;
}

static InitParams params(uint16_t vid, uint16_t pid, uint32_t target) {
    InitParams p;
    memset(&p, 0, sizeof p);
    p.vid = vid;
    p.pid = pid;
    p.connectedDeviceType = 0;
    p.targetDevice = target;
    p.logCallback = on_log;
    p.apiResultCallback = on_result;
    return p;
}

static uint32_t ids(uint16_t vid, uint16_t pid) { return (uint32_t)vid | (uint32_t)pid << 16; }

int main(void) {
    CHECK(sizeof(Result) == 1048);
    CHECK(offsetof(Result, message) == 24);
    CHECK(sizeof(DzCustomNvData) == 1030 && offsetof(DzCustomNvData, data) == 6);
    CHECK(sizeof(DzCustomCommand) == 1030 && offsetof(DzCustomCommand, answerType) == 1028);
    CHECK(sizeof(DzLoopbackData) == 6 && offsetof(DzLoopbackData, last) == 4);

    dz_sim_plug_earbud_pair(0x1234, 0x5678);
    dz_sim_plug_earbud_pair(0x1234, 0x5679);

    /* Refused parameters, in order; nothing is created. */
    InitParams bad = params(0xFFFF, 0x5678, 0xFFFFFFFFu);
    bad.connectedDeviceType = 0xFFFFFFFFu;
    CHECK(InitializeDazaruSDKEx(bad) == -3);
    bad.vid = 0x1234;
    CHECK(InitializeDazaruSDKEx(bad) == -4);
    bad.connectedDeviceType = 0;
    CHECK(InitializeDazaruSDKEx(bad) == -5);
    CHECK(GetDeviceHandleEx(ids(0x1234, 0x5678)) == -256);

    /* Two devices, in creation order; the product category of the first reaches the callback. */
    CHECK(InitializeDazaruSDKEx(params(0x1234, 0x5678, 0)) == 0x0000);
    CHECK(wait_for_result(9001));
    Result category;
    memset(&category, 0, sizeof category);
    CHECK(find_result(9001, &category));
    CHECK(category.status == 0);
    CHECK(category.value1 == 14.0);  /* the simulated pair's product */
    CHECK(category.value2 == 0.0);
    CHECK(memchr(category.message, '\0', sizeof category.message) != NULL);
    CHECK(count_results(9001) == 1);

    /* The EQ records as C lays them out, and the EQ of the simulated pair from C. */
    CHECK(sizeof(DzEqPayload) == 360);
    CHECK(sizeof(DzEqSettingsResult) == 368);
    CHECK(offsetof(DzEqPayload, bands) == 40);
    CHECK(offsetof(DzEqSettingsResult, bands) == 48);
    GetAllEQSettingsEx(0x0000);
    CHECK(wait_for_result(3001));
    DzEqSettingsResult entry;
    memset(&entry, 0xAB, sizeof entry);
    CHECK(GetEqSettingsBySeqNumEx(0x0000, 2, &entry) == 0);
    CHECK(entry.category_id == 101 && entry.number == 3 && entry.band_count == 3);
    CHECK(entry.bands[1].frequency == 2000.0 && entry.bands[3].type == 2);
    CHECK(GetEqSettingsByCategoryIdEx(0x0000, 7, &entry) == -1);
    DzEqPayload payload;
    memset(&payload, 0, sizeof payload);
    payload.band_count = 1;
    payload.sample_rate = 48000;
    payload.bands[0].frequency = 1000.0;
    payload.bands[0].gain = 3.0;
    payload.bands[0].q = 1.0;
    SetEQExtraParamEx(0x0000, "SUPPORT_LDAC", "true");
    char ldac[64];
    GetEQExtraParamEx(0x0000, "support_ldac", ldac);
    CHECK(strcmp(ldac, "true") == 0);
    SetEQSettingEx(0x0000, 101, payload, 0);
    CHECK(wait_for_result(3004));

    CHECK(InitializeDazaruSDKEx(params(0x1234, 0x5679, 12)) == 0x0100);
    CHECK(GetTargetDeviceEx(0x0100) == 12);
    /* The same ids again: the same handle, the target unchanged. */
    CHECK(InitializeDazaruSDKEx(params(0x1234, 0x5678, 7)) == 0x0000);
    CHECK(GetTargetDeviceEx(0x0000) == 0);
    CHECK(GetDeviceHandleEx(ids(0x1234, 0x5679)) == 0x0100);

    /* Per-device values and null callbacks. */
    SetConnectiontMode(0x0000, 4);
    CHECK(GetConnectiontMode(0x0000) == 4);
    CHECK(GetConnectiontMode(0x0200) == 0xFF);
    CHECK(GetTargetDeviceEx(0x0200) == -1);
    RegisterUpdateResultCallbackEx(0x0000, NULL);
    RegisterSetLogEnqueueCallbackEx(0x0100, NULL);
    ClearResourceEx(0x0000);

    /* Firmware-update settings need no device; actions on a handle without one do nothing. */
    SetBatteryLevelEx(0x0700, 60);
    SetDfuAgentFilepathEx(0x0700, "agent.bin");
    SetDfuPartnerFilepathEx(0x0700, NULL);
    SetDfuDeviceFilepathEx(0x0700, "chip.bin");
    SetDfuModeEx(0x0700, 1);
    SetPingTimerFlagEx(0x0700, 0);
    setBatteryLevel(50);
    setDfuAgentFilepath("agent.bin");
    setDfuPartnerFilepath("partner.bin");
    setDfuMode(1);
    setPingTimerFlag(1);
    RequestDFUInfoEx(0x0700);
    StartDataTransferEx(0x0700);
    ApplyNewFirmwareEx(0x0700, 50);
    StopDataTransferEx(0x0700);
    requestDFUInfo();
    startDataTransfer();
    applyNewFirmware(50);
    StopDataTransfer();

    /* The remote-device records keep the host's layout; a handle of no device reads nothing. */
    CHECK(sizeof(DzRemoteDeviceListRecord) == 79 && offsetof(DzRemoteDeviceListRecord, name) == 15);
    CHECK(GetRemoteDeviceIdByLinkType(0x0200, 4) == 0xFFFF);
    DzRemoteDeviceListRecord remote;
    memset(&remote, 0xA5, sizeof remote);
    GetRemoteDeviceListResult(0x0000, 0, &remote);
    CHECK(remote.status.handle == 0xA5A5);

    /* The dongle requests on a handle of no device queue nothing. */
    CHECK(sizeof(DzBroadcastDevice) == 1025);
    DzRemoteDeviceAddress address = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, 4};
    DzBroadcastDevice broadcast;
    memset(&broadcast, 0, sizeof broadcast);
    GetLeaDongleStreamModeEx(0x0700);
    SetLeaDongleStreamModeEx(0x0700, 1);
    ScanRemoteDevice(0x0700, 30);
    StopScanRemoteDevice(0x0700);
    ConnectRemoteDevice(0x0700, address);
    DisconnectRemoteDevice(0x0700, address);
    QueryRemoteDeviceStatus(0x0700, address);
    QueryRemoteDeviceList(0x0700);
    RemovePairedRecord(0x0700, address);
    GetAudioActiveDevice(0x0700);
    SetAudioActiveDevice(0x0700, address);
    SetDevLinkType(0x0700, 4);
    GetLEABroadcastDevice(0x0700);
    SetLEABroadcastDevice(0x0700, broadcast);
    QueryRemoteAllDeviceInfoList(0x0700);
    GetDongleMode(0x0700);
    SetDongleMode(0x0700, 12);
    GetDongleBisName(0x0700);
    GetDongleBisQos(0x0700);
    GetDongleBisCode(0x0700);
    SetDongleBisName(0x0700, "name");
    SetDongleBisQos(0x0700, "010203");
    SetDongleBisCode(0x0700, NULL);
    QueryRemoteDeviceListLinkType(0x0700, 5);
    QueryRemoteDeviceList3IN1(0x0700);

    /* No device with these ids. */
    CHECK(InitializeDazaruSDKEx(params(0x1234, 0x0001, 0)) == -1);

    CHECK(atomic_load(&g_log_lines) > 0);
    CHECK(atomic_load(&g_bad_log_lines) == 0);

    /* The keyboard/mouse records keep their packed layout in C; unknown handles do nothing. */
    CHECK(sizeof(MarcoKeyEvent) == 5);
    CHECK(sizeof(MouseKeyReMapInfo) == 204);
    CHECK(sizeof(KBKeyReMapInfo) == 174);
    CHECK(sizeof(PackageInfo) == 156);
    CHECK(sizeof(ChipImageInfo) == 48);
    KBSetReportRate(0x0300, 1000);
    MouseSetReportRate(0x0300, 1000);
    CHECK(!KBMouseRGBSet(0x0300, 3, "FF0000"));
    CHECK(KBMouseRGBGetSpeed(0x0300) == 0);
    CHECK(GetDfuDeviceBinInfoEx(NULL, NULL) == -1);

    /* The older close name is the same function. */
    closeDazaruSDK();
    CHECK(GetDeviceHandleEx(ids(0x1234, 0x5678)) == -256);
    CHECK(GetDeviceHandleEx(ids(0x1234, 0x5679)) == -256);
    CHECK(InitializeDazaruSDKEx(params(0x1234, 0x5679, 12)) == 0x0000);
    CloseDazaruSDKEx();

    /* The older family without a device for its ids: requests queue nothing, fetches write
     * nothing. */
    {
        DzEqPayload eq;
        DzEqSettingsResult eqResult;
        DzAncSettings anc;
        DzGestureSettings gestures;
        DzDeviceInfoResult agent, partner;
        DzGameChatBalanceSettings balance = {1, 9600, -9600};
        memset(&eq, 0, sizeof eq);
        memset(&eqResult, 0xAB, sizeof eqResult);
        memset(&anc, 0, sizeof anc);
        memset(&gestures, 0, sizeof gestures);
        memset(&agent, 0xAB, sizeof agent);
        memset(&partner, 0xAB, sizeof partner);
        GetDeviceType();
        GetTwsConnectStatus();
        GetAgentChannel();
        GetAllEQSettings();
        GetRunningEQSetting();
        SetEQSetting(3, eq, 1);
        GetDeviceInfo();
        GetBatteryInfo();
        GetAncSettings();
        SetAncSettings(anc, 1);
        GetGestureStatus();
        SetGestureStatus(gestures);
        GetMmiState();
        HandlePhone(0xFFFFFFFFu);
        CheckRemoteStatus();
        GetSidetoneLevel();
        SetSidetoneLevel(-3);
        GetGameChatBalanceSettings();
        SetGameChatBalanceSettings(&balance);
        SetGameChatBalanceSettings(NULL);
        GetGameChatMixRatio();
        SetGameChatMixRatio(0xFFFFFFFFu);
        GetGameMicVolume();
        SetGameMicVolume(7);
        CHECK(getProductCategory() == 26);
        GetGameChatBalanceSettingsResult(&balance);
        CHECK(balance.word == 0 && balance.effective_threshold == 0 && balance.failure_threshold == 0);
        GetDeviceInfoResult(&agent, &partner);
        CHECK(agent.fw_version[0] == (char)0xAB && partner.fw_version[0] == (char)0xAB);
        CHECK(GetEqSettingsBySeqNum(0, &eqResult) == -1);
        CHECK(GetEqSettingsByCategoryId(0, &eqResult) == -1);
        GetAncSettingsResult(&anc);
        CHECK(GetGestureStatusResult(&gestures) == -1);
    }

    dz_sim_unplug_all();
    if (g_failures) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    printf("exports_ctest: all checks passed\n");
    return 0;
}
