#include "device_report.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#define STATUS_SUCCESS 0
#define STATUS_NOTIFY 9

/* The answer of the one request being waited for; the values are written before done is set. */
static atomic_int g_waiting = 0;
static atomic_int g_done = 0;
static int g_status;
static int g_type;
static double g_value1;
static double g_value2;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void device_report_on_result(const Result* result) {
    /* Start notifications are not answers; the device runs one request at a time, so the next
     * other record answers the request being waited for. */
    if (result->status == STATUS_NOTIFY || !atomic_load(&g_waiting) || atomic_load(&g_done)) return;
    g_status = result->status;
    g_type = result->type;
    g_value1 = result->value1;
    g_value2 = result->value2;
    atomic_store(&g_done, 1);
}

/* Queues the request and waits for its answer; 1 when it came with the expected type and success. */
static int ask(void (*request)(uint16_t), uint16_t handle, int type, const char* what, long wait_ms) {
    atomic_store(&g_done, 0);
    atomic_store(&g_waiting, 1);
    request(handle);
    for (long waited = 0; waited < wait_ms && !atomic_load(&g_done); waited += 10) pause_ms(10);
    atomic_store(&g_waiting, 0);
    if (!atomic_load(&g_done)) {
        fprintf(stderr, "%s: no answer within %ld ms\n", what, wait_ms);
        return 0;
    }
    if (g_type != type || g_status != STATUS_SUCCESS) {
        fprintf(stderr, "%s: failed (type %d, status %d)\n", what, g_type, g_status);
        return 0;
    }
    return 1;
}

static void print_side(const char* side, const DzDeviceInfoResult* info) {
    printf("  %-8s name \"%s\", address %s, firmware %s (%s / %s), role %s, channel %d\n", side, info->device_name,
           info->bd_address, info->fw_version, info->fw_info_1, info->fw_info_2, info->role_name, (int)info->channel);
}

int device_report_print(uint16_t handle, long wait_ms) {
    if (!ask(GetDeviceTypeEx, handle, 9002, "device type", wait_ms)) return 0;
    const int earbuds = g_value1 != 0.0;
    if (!ask(GetTwsConnectStatusEx, handle, 1009, "earbud pair state", wait_ms)) return 0;
    const int partner = earbuds && g_value1 != 0.0;
    if (earbuds && !ask(GetAgentChannelEx, handle, 9003, "agent channel", wait_ms)) return 0;
    printf("device: %s%s\n", earbuds ? "earbuds" : "headset",
           earbuds ? (partner ? ", partner connected" : ", no partner") : "");

    if (!ask(GetDeviceInfoEx, handle, 1012, "device information", wait_ms)) return 0;
    DzDeviceInfoResult agent_info;
    DzDeviceInfoResult partner_info;
    memset(&agent_info, 0, sizeof agent_info);
    memset(&partner_info, 0, sizeof partner_info);
    GetDeviceInfoResultEx(handle, &agent_info, &partner_info);
    printf("device information:\n");
    print_side(partner ? "agent" : "device", &agent_info);
    if (partner) print_side("partner", &partner_info);

    if (!ask(GetBatteryInfoEx, handle, 1013, "battery", wait_ms)) return 0;
    if (partner)
        printf("battery: agent %g, partner %g\n", g_value1, g_value2);
    else
        printf("battery: %g\n", g_value1);
    fflush(stdout);
    return 1;
}
