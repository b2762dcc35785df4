// The commands that act on a device's flash: erase a range (0x0404), program 256-byte pages
// (0x0402), the SHA-256 of a range (0x0431) and which 4 KB blocks of a range are erased
// (0x0433), with the records the last two report. Used by the firmware updates and by
// custom-partition programming.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/image_blocks.h"
#include "engine/result.h"
#include "engine/vove_packet.h"

// Storage commands start with the handle's storage type (of the device or the agent).
class VoveDiffFlashPartitionEraseStorage : public BaseFotaVovePacket {
public:
    explicit VoveDiffFlashPartitionEraseStorage(uint16_t handle);
    // Answer: the echoed address (bytes 12-15) must be mAddress.
    bool respParser(const std::vector<uint8_t>& frame) override;
    // Storage type, length, address.
    void genPacket(std::vector<uint8_t>& out);

    uint32_t mAddress = 0;
    uint32_t mLength = 0;
    uint8_t mStorageType = 0xFF;
};

class VoveStoragePageProgram : public BaseFotaVovePacket {
public:
    explicit VoveStoragePageProgram(uint16_t handle);
    // Answer: the first echoed page address (bytes 9-12) must be mFirstPageAddress.
    bool respParser(const std::vector<uint8_t>& frame) override;
    // Storage type, page count, then each page: CRC-8, address, 256 bytes. The pages then live
    // in the frame only: mPageList and the payload are released.
    void genPacket(std::vector<uint8_t>& out);

    uint32_t mFirstPageAddress = 0;
    uint8_t mStorageType = 0xFF;
    uint8_t mPageCount = 1;
    std::vector<PageData> mPageList;
};

// Digest and erased-status queries: one payload, storage type, role, address, length.
class StorageRangeQuery : public BaseFotaVovePacket {
public:
    StorageRangeQuery(uint16_t handle, const char* className, uint16_t cmdId);
    void genPacket(std::vector<uint8_t>& out);

    uint8_t mRole = 0;  // 0 the agent (or the device), 1 the partner
    uint8_t mStorageType = 0xFF;
    uint32_t mAddress = 0;
    uint32_t mLength = 0;

protected:
    // Logs the answer's address (bytes 9-12) and fails when it is not mAddress.
    bool addressMatches();
    // Logs the length (bytes 13-16) and the blocks it covers, and returns that count.
    uint32_t loggedBlockCount();
    void log(const std::string& text) const;
};

class GetStoragePartitionSHA256Result : public VoveBaseResult {
public:
    uint32_t mAddress = 0;  // as the answer gives it
    uint8_t mSha256[32] = {};
    uint8_t mRole = 0;      // the query's
};

class EraseStatusResult : public VoveBaseResult {
public:
    std::vector<uint8_t> mAgentEraseStatus;
    std::vector<uint8_t> mPartnerEraseStatus;
    uint8_t mRole = 0;
};

class VoveGetStoragePartitionSHA256 : public StorageRangeQuery {
public:
    explicit VoveGetStoragePartitionSHA256(uint16_t handle);
    // Answer: address (bytes 9-12), length, the digest (bytes 17-48); the role byte is not read.
    bool respParser(const std::vector<uint8_t>& frame) override;
};

class VoveStorageGetPartitionErasedStatus : public StorageRangeQuery {
public:
    explicit VoveStorageGetPartitionErasedStatus(uint16_t handle);
    // Answer: role (byte 8), address, length, count N (bytes 17-18), N bitmap bytes (first
    // block in the top bit). Adds the covered blocks to the role's erased sum.
    bool respParser(const std::vector<uint8_t>& frame) override;
};
