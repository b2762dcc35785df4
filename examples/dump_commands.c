#include "dump_commands.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "DazaruHidCoreLib.h"
#include "settings_commands.h"

#define STATUS_SUCCESS 0
#define DUMP_RESULT 10017
#define MAX_FILES 256

const char* const dz_dump_command_names = "log-dump, log-dump-trigger";

struct names {
    int count;
    char* name[MAX_FILES];
};

static int is_dump_file(const char* name) {
    return !strncmp(name, "MiniDump", 8) || !strncmp(name, "ExceptionLog_", 13);
}

/* The dump files of the current directory. */
static void list_dump_files(struct names* out) {
    out->count = 0;
    DIR* dir = opendir(".");
    if (!dir) return;
    for (struct dirent* e = readdir(dir); e && out->count < MAX_FILES; e = readdir(dir))
        if (is_dump_file(e->d_name)) out->name[out->count++] = strdup(e->d_name);
    closedir(dir);
}

static int listed(const struct names* in, const char* name) {
    for (int i = 0; i < in->count; ++i)
        if (!strcmp(in->name[i], name)) return 1;
    return 0;
}

static int by_name(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

static void forget(struct names* in) {
    for (int i = 0; i < in->count; ++i) free(in->name[i]);
    in->count = 0;
}

int dz_run_dump_command(uint16_t handle, const char* command, long wait_ms) {
    const int dump = !strcmp(command, "log-dump");
    if (!dump && strcmp(command, "log-dump-trigger")) return -1;
    struct names before;
    list_dump_files(&before);
    /* The dump ends with its own record type; the trigger with the default record. */
    dz_await_result(dump ? DUMP_RESULT : -1);
    if (dump)
        StartLogDumpEx(handle);
    else
        TriggerLogDumpEx(handle);
    Result result;
    if (!dz_wait_result(command, wait_ms, &result)) {
        forget(&before);
        return 0;
    }
    const int ok = result.status == STATUS_SUCCESS;
    printf("%s: %s", command, ok ? "done" : "failed");
    if (result.message[0]) printf(" (%.*s)", (int)sizeof result.message, result.message);
    if (ok && dump) {
        struct names after;
        list_dump_files(&after);
        qsort(after.name, (size_t)after.count, sizeof after.name[0], by_name);
        printf(", files:");
        for (int i = 0; i < after.count; ++i)
            if (!listed(&before, after.name[i])) printf(" %s", after.name[i]);
        forget(&after);
    }
    printf("\n");
    fflush(stdout);
    forget(&before);
    return ok;
}
