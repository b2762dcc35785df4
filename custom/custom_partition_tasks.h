// Writing an image file into a custom partition of a device's storage and proving that the
// device holds it: CustomProgramTask erases the partition block by block and programs every
// page that is not all 0xFF; CheckMcuIntegrityTask compares the image's SHA-256 with the
// digest the device reports for the range.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base_task.h"
#include "engine/image_blocks.h"
#include "fota/flash_write_tasks.h"
#include "fota/storage_cmds.h"

inline constexpr TaskRow kCustomProgramTaskRow = {"CustomProgramTask", 9, 2, -1};
inline constexpr TaskRow kCheckMcuIntegrityTaskRow = {"CheckMcuIntegrityTask", 10, 2, -1};

// Result types of a custom-partition update's stages.
struct McuUpdateResultType {
    enum : int32_t { CommitOk = 20000, IntegrityFail = 20001, RebootFail = 20002, UpdateOk = 20003 };
};

// What both tasks are told before they are queued.
struct CustomPartitionRequest {
    std::string imagePath;
    uint32_t partitionAddress = 0;
    uint8_t storageType = 0xFF;
    uint32_t routeType = 0;
};

// The image as both tasks size it: the file's length, raised to the handle's block size.
struct CustomImageSize {
    bool opened = false;
    uint64_t fileSize = 0;
    uint64_t alignedSize = 0;
    uint32_t blockSize = kImageBlockSize;
    // The aligned image fits the 32-bit address space from the partition address on.
    bool fits = false;
};

// Sizes the request's image by the handle's block size.
CustomImageSize measureCustomImage(uint16_t handle, const CustomPartitionRequest& request);
// The same, logging both sizes under tag.
CustomImageSize sizeCustomImage(uint16_t handle, const std::string& tag, const CustomPartitionRequest& request);

class CustomProgramTask : public PageProgramTask {
public:
    explicit CustomProgramTask(uint16_t handle);
    ~CustomProgramTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    // All erases in block order, then the page programs in address order.
    void genTaskCmdList() override;

    CustomPartitionRequest mRequest;
    BlockList mPartitionDataList;

protected:
    PageProgramTarget target() const override;

private:
    void addEraseCmd(uint32_t address);
};

class CheckMcuIntegrityTask : public DazaruBaseTask {
public:
    explicit CheckMcuIntegrityTask(uint16_t handle);
    ~CheckMcuIntegrityTask() override;
    // Equal only when the whole image, not an empty one, was read and the device's digest is the
    // image's.
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    CustomPartitionRequest mRequest;
    // Called once when the digests are equal.
    std::function<void()> mOnDigestEqual;

    // The image's digest; each task keeps its own, so two devices never see each other's.
    uint8_t mImageSha256[32] = {};
    bool mImageReadWhole = false;

private:
    std::shared_ptr<BaseMessage> failure() const;
};
