// The dumps a device keeps in its flash: mini dumps (type 1) and exception logs (type 0), each
// over numbered regions, read in 256-byte pages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/device_records.h"

constexpr uint32_t kExceptionLogDump = 0;
constexpr uint32_t kMiniDump = 1;
constexpr size_t kDumpPageSize = 256;
// A page record: the page, then its dump type byte and its region byte.
constexpr size_t kDumpPageRecordSize = kDumpPageSize + 2;
// A region travels with each page, and names its file, as one byte.
constexpr uint32_t kMaxDumpRegion = 255;
// The longest region a device may report: each page of it becomes a read of its own.
constexpr uint32_t kMaxDumpRegionLength = 16u * 1024 * 1024;
