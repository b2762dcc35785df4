// The tasks that write the image: one 4 KB erase per block that differs and is not erased yet,
// then the 256-byte pages of every block that differs (all-0xFF pages left out), a fixed
// number of pages to a command. Both walk the block list where it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/image_blocks.h"

inline constexpr TaskRow kDiffFlashPartitionEraseStorageTaskRow = {"DiffFlashPartitionEraseStorageTask", 8, 2, -1};
inline constexpr TaskRow kProgramDiffFotaStorageTaskRow = {"ProgramDiffFotaStorageTask", 9, 2, -1};

class DiffFlashPartitionEraseStorageTask : public DazaruBaseTask {
public:
    explicit DiffFlashPartitionEraseStorageTask(uint16_t handle);
    ~DiffFlashPartitionEraseStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;
};

// What one image's page programming is: its commands' names, storage type and route.
struct PageProgramTarget {
    std::string namePrefix;  // before the first page's address text
    std::string nameEnd;     // after the handle text: ")" or ") "
    uint8_t storageType = 0xFF;
    uint32_t routeType = 0;
    uint8_t flags = 0x10;  // the page programs' flag bits: the firmware updates' 0x10, or none
};

// The page splitting and command cutting every image's program step shares.
class PageProgramTask : public DazaruBaseTask {
public:
    // Logs as the program step does and cuts the pages of the differing blocks into commands
    // as they come: the commands that cutting the whole page list would give.
    void genPageProgramCmds(const BlockList& blocks);
    // One command carrying exactly these pages; nothing for none. The pages end up in its frame.
    void addPageProgramCmd(std::vector<PageData>& pages);
    // Cuts the pages of the differing blocks into commands of perCommand pages (at least one) as
    // they come, with the target read now, and returns how many pages it cut; onBlock, when
    // set, sees each block first.
    size_t cutPageProgramCmds(const BlockList& blocks, size_t perCommand,
                              const std::function<void(const PartitionData&)>& onBlock = nullptr);

protected:
    PageProgramTask(uint16_t handle, const TaskRow& row);
    // The image's target, read when the task builds its commands.
    virtual PageProgramTarget target() const = 0;

private:
    PageProgramTarget mTarget;
};

// The single device's program step.
class ProgramDiffFotaStorageTask : public PageProgramTask {
public:
    explicit ProgramDiffFotaStorageTask(uint16_t handle);
    ~ProgramDiffFotaStorageTask() override;
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    uint32_t mProgramPageSize = kProgramPageSize;

protected:
    PageProgramTarget target() const override;
};
