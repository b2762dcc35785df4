// What the single-device and the earbud-pair updates share in planning an image, each earbud
// by its role: reading the image into blocks with one erased-status query per window, and
// marking the blocks that the answers' bitmap reports erased.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/image_blocks.h"

// "AGENT" for role 0, "CLIENT" for role 1, "UNKNOWN" otherwise.
std::string roleText(uint8_t role);

// One earbud's image (or the single device's) as the planning tasks see it.
struct ImageSide {
    uint8_t role = 0;       // 0 the device or the agent, 1 the partner
    std::string path;       // the image file
    uint32_t partitionAddress = 0;
    uint8_t storageType = 0xFF;
    BlockList* blocks = nullptr;
    std::string namePrefix;  // before the query names: "" for one device, "AGENT_" or "CLIENT_"
};

// Empties the side's block list, reads its image into it and appends to the task's packets
// one erased-status query per window (of the handle's mEraseQuerySpan bytes) and one for the
// rest, in ascending address order. An image that cannot be opened logs the task's name, the
// path and " open fail." and adds nothing; then false.
bool planErasedStatusQueries(DazaruBaseTask& task, const ImageSide& side);

// The erased-status bytes that the task's answers carry for the role, in the order of the
// task's queries: bit i of the result belongs to block i of that role's list.
std::vector<uint8_t> erasedBitmap(const DazaruBaseTask& task, uint8_t role);

// Marks the blocks of the list erased by the bitmap, most significant bit first, and returns
// how many it marked. Of the n bits the answers counted, only those that the bitmap holds and
// the list has blocks for are applied; the other blocks count as not erased. Each applied bit
// logs the task's name, lineStart, its index, " isErased = " and 1 or 0.
uint32_t applyErasedBitmap(const DazaruBaseTask& task, const std::vector<uint8_t>& bitmap, uint32_t n,
                           BlockList& list, const std::string& lineStart);

// 256-byte pages per page-program command for the handle: its mPagesPerProgram, or 2 with a
// level-0 warning when that is 0 (no command could be cut) or above 255 (the count byte).
uint32_t checkedPagesPerProgram(uint16_t handle, const std::string& tag);

// Page-program commands of a whole image: blocks x 16 pages, pagesPerProgram to a command,
// rounded up.
uint32_t programCommandsFor(size_t blocks, uint32_t pagesPerProgram);
