#include "custom_commands.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "DazaruHidCoreLib.h"
#include "settings_commands.h"

#define STATUS_SUCCESS 0

const char* const dz_custom_command_names = "nv-read=KEY, nv-write=KEY,HEX, custom=HEX, host-names";

enum kind { NV_READ, NV_WRITE, CUSTOM, HOST_NAMES };

static const struct {
    const char* name;
    int result_type;
} g_kinds[] = {{"nv-read", 20005}, {"nv-write", 20006}, {"custom", 20007}, {"host-names", 20018}};

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Pairs of hex digits into out; the number of bytes, or -1 for anything else. */
static int parse_hex(const char* text, uint8_t* out, size_t room) {
    size_t n = 0;
    while (text[0]) {
        const int hi = hex_digit(text[0]);
        const int lo = hi < 0 ? -1 : hex_digit(text[1]);
        if (lo < 0 || n == room) return -1;
        out[n++] = (uint8_t)(hi << 4 | lo);
        text += 2;
    }
    return (int)n;
}

/* The key, then what follows it in *end. */
static int parse_key(const char* text, const char** end, uint16_t* key) {
    char* stop = NULL;
    const long value = strtol(text, &stop, 0);
    if (stop == text || value < 0 || value > 0xFFFF) return 0;
    *key = (uint16_t)value;
    *end = stop;
    return 1;
}

static void print_result(const char* command, const Result* r) {
    printf("%s: ", command);
    if (r->status != STATUS_SUCCESS) {
        printf("failed (type %d, status %d): %.*s\n", (int)r->type, (int)r->status, (int)sizeof r->message,
               r->message);
        return;
    }
    const size_t count = r->value1 > 0 ? (size_t)r->value1 : 0;
    const size_t n = count > sizeof r->message ? sizeof r->message : count;
    /* The host names: the record count comes first. */
    if (r->type == 20018 && n > 0) printf("%u records, ", (unsigned)(unsigned char)r->message[0]);
    printf("%zu bytes", count);
    for (size_t i = 0; i < n; ++i) printf("%s%02X", i ? " " : ": ", (unsigned)(unsigned char)r->message[i]);
    printf("\n");
}

int dz_run_custom_command(uint16_t handle, const char* command, long wait_ms) {
    const char* value = strchr(command, '=');
    const size_t name_length = value ? (size_t)(value - command) : strlen(command);
    value = value ? value + 1 : NULL;
    int kind = -1;
    for (int i = 0; i < (int)(sizeof g_kinds / sizeof g_kinds[0]); ++i)
        if (strlen(g_kinds[i].name) == name_length && !strncmp(command, g_kinds[i].name, name_length)) kind = i;

    DzCustomNvData nv;
    DzCustomCommand frame;
    memset(&nv, 0, sizeof nv);
    memset(&frame, 0, sizeof frame);
    const char* end = "";
    int n = 0;
    /* Only the host names take no value. */
    if ((kind == HOST_NAMES) != (value == NULL)) return -1;
    switch (kind) {
    case HOST_NAMES:
        break;
    case NV_READ:
        if (!parse_key(value, &end, &nv.nvId) || *end) return -1;
        break;
    case NV_WRITE:
        if (!parse_key(value, &end, &nv.nvId) || *end != ',') return -1;
        if ((n = parse_hex(end + 1, nv.data, sizeof nv.data)) < 0) return -1;
        nv.length = (uint16_t)n;
        break;
    case CUSTOM:
        if ((n = parse_hex(value, frame.data, sizeof frame.data)) < 0) return -1;
        frame.length = (uint16_t)n;
        frame.answerType = 0x5B;
        break;
    default:
        return -1;
    }

    dz_await_result(g_kinds[kind].result_type);
    if (kind == NV_READ) CustomReadNvEx(handle, nv);
    if (kind == NV_WRITE) CustomWriteNvEx(handle, nv);
    if (kind == CUSTOM) SendCustomCommandEx(handle, frame);
    if (kind == HOST_NAMES) GetMultiHostName(handle);
    Result result;
    if (!dz_wait_result(command, wait_ms, &result)) return 0;
    print_result(command, &result);
    return result.status == STATUS_SUCCESS;
}
