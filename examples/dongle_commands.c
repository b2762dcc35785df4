#include "dongle_commands.h"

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
#define SCAN_REPORT 15000
#define REMOTE_LIST 15001
#define CONNECTED 15002
#define SCAN_SECONDS 10

const char* const dz_dongle_command_names = "dongle";

/* The awaited record: its type and status, then whether it came and the record (written before
 * done is set). */
static atomic_int g_awaited_type = -2;
static atomic_int g_awaited_status = 0;
static atomic_int g_done = 0;
static Result g_record;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void dz_dongle_on_result(const Result* result) {
    if (atomic_load(&g_done)) return;
    const int timedOut = result->type == -1 && result->status != STATUS_SUCCESS;
    if (!timedOut && (result->type != atomic_load(&g_awaited_type) || result->status != atomic_load(&g_awaited_status)))
        return;
    g_record = *result;
    atomic_store(&g_done, 1);
}

static void await_record(int type, int status) {
    atomic_store(&g_done, 0);
    atomic_store(&g_awaited_status, status);
    atomic_store(&g_awaited_type, type);
}

static int wait_record(const char* step, long wait_ms) {
    const int awaited = atomic_load(&g_awaited_type);
    for (long waited = 0; waited < wait_ms && !atomic_load(&g_done); waited += 10) pause_ms(10);
    atomic_store(&g_awaited_type, -2);
    if (!atomic_load(&g_done)) {
        fprintf(stderr, "dongle: no %s within %ld ms\n", step, wait_ms);
        return 0;
    }
    if (g_record.type != awaited) {
        fprintf(stderr, "dongle: %s failed (status %d)\n", step, (int)g_record.status);
        return 0;
    }
    return 1;
}

static void print_address(const uint8_t* a) {
    for (int i = 0; i < 7; ++i) printf("%s%02X", i ? ":" : "", a[i]);
}

static int run_dongle(uint16_t h, long wait_ms) {
    await_record(SCAN_REPORT, STATUS_SUCCESS);
    ScanRemoteDevice(h, SCAN_SECONDS);
    if (!wait_record("scan report", wait_ms)) return 0;
    DzRemoteDeviceAddress found;
    memset(&found, 0, sizeof found);
    memcpy(found.address, g_record.message + 1, sizeof found.address);
    printf("dongle: found ");
    print_address(found.address);
    printf("\n");
    StopScanRemoteDevice(h);

    /* The dongle's own report that the device connected. */
    await_record(CONNECTED, STATUS_NOTIFY);
    ConnectRemoteDevice(h, found);
    if (!wait_record("connection", wait_ms)) return 0;
    printf("dongle: connected ");
    print_address((const uint8_t*)g_record.message);
    printf("\n");

    /* The bonded devices with their names and channels. */
    await_record(REMOTE_LIST, STATUS_SUCCESS);
    QueryRemoteAllDeviceInfoList(h);
    if (!wait_record("remote-device list", wait_ms)) return 0;
    const uint32_t count = (uint32_t)g_record.value1;
    printf("dongle: %u remote devices\n", (unsigned)count);
    for (uint32_t i = 0; i < count; ++i) {
        DzRemoteDeviceListRecord entry;
        memset(&entry, 0, sizeof entry);
        GetRemoteDeviceListResult(h, i, &entry);
        printf("  0x%04X ", (unsigned)entry.status.handle);
        print_address(entry.status.address);
        printf(" %s, link type %u, channel %u, name \"%.*s\"\n", entry.status.connected ? "connected" : "bonded",
               (unsigned)entry.link_type, (unsigned)entry.channel, (int)sizeof entry.name, entry.name);
    }
    fflush(stdout);
    return 1;
}

int dz_run_dongle_command(uint16_t handle, const char* command, long wait_ms) {
    if (strcmp(command, "dongle") != 0) return -1;
    return run_dongle(handle, wait_ms);
}

int dz_dongle_find_remote(uint16_t handle, uint16_t remote, long wait_ms) {
    await_record(REMOTE_LIST, STATUS_SUCCESS);
    QueryRemoteDeviceList(handle);
    if (!wait_record("remote-device list", wait_ms)) return 0;
    const uint32_t count = (uint32_t)g_record.value1;
    for (uint32_t i = 0; i < count; ++i) {
        DzRemoteDeviceListRecord entry;
        memset(&entry, 0, sizeof entry);
        GetRemoteDeviceListResult(handle, i, &entry);
        if (entry.status.handle == remote) return 1;
    }
    fprintf(stderr, "dongle: no remote device 0x%04X\n", (unsigned)remote);
    return 0;
}
