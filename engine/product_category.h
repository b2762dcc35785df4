#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nv_cmds.h"
#include "engine/base_task.h"

namespace product_category {

enum class Match { Equals, Contains, Any };

// How a row sets the product category.
enum class CategoryRule {
    Fixed,              // the row's category
    Unchanged,          // leaves the device's category
    ByConnectedType,    // headset (0): category 1, firmware-update mode 2; dongle (2): 0 and 1
    ByContainedWord,        // "HEADSET" 19, else "EARBUDS" 18, else "DONGLE" 24, else unchanged
    ByContainedWordRemote,  // "HEADSET" 19, else "EARBUDS" 18, else 26
};

constexpr int32_t kKeep = -2;  // a field the row leaves as it is

// One row of the local table; the first row whose test applies decides.
struct LocalRow {
    Match match;
    const char* text;
    int32_t chipCode;  // kKeep: unchanged
    CategoryRule rule;
    int32_t category;
    int32_t fotaMode;        // kKeep: unchanged (row 8 decides by the connected-device type)
    int32_t dongleLinkMode;  // kKeep: unchanged
    bool reports;            // true: the task reports; false: hands over to the KVFS step
};

struct RemoteRow {
    Match match;
    const char* text;
    int32_t chipCode;
    CategoryRule rule;
    int32_t category;
    bool kvfs;  // the KVFS version may raise the chip code
};

extern const LocalRow kLocalRows[32];
extern const RemoteRow kRemoteRows[20];

// The text of an NV value, one character per byte, a to z upper-cased.
std::string categoryText(const std::vector<uint8_t>& value);
const LocalRow& findLocalRow(const std::string& upperText);
const RemoteRow& findRemoteRow(const std::string& upperText);
// 1 and 2 become 101, 21 becomes 102, 22 becomes 103 for a KVFS version above 1.
int32_t raiseChipCode(int32_t chipCode, uint8_t kvfsVersion);

}  // namespace product_category

inline constexpr TaskRow kGetProductCategoryTaskRow = {"GetProductCategoryTask", 17, 0, 9001};
inline constexpr TaskRow kGetKvfsVersionTaskRow = {"GetKvfsVersionTask", 18, 0, 9001};
inline constexpr TaskRow kGetRemoteProductCategoryTaskRow = {"GetRemoteProductCategoryTask", 17, 0, 5002};

// Reads the category text (NV 0x1002) and maps it; reports at once or hands over to the KVFS step.
class GetProductCategoryTask : public DazaruBaseTask {
public:
    explicit GetProductCategoryTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void()> mCompletionCallback;
    std::shared_ptr<VoveReadNV> mCategoryCmd;
};

// Reads the KVFS version (NV 0x1001), may raise the chip code, and reports the category.
class GetKvfsVersionTask : public DazaruBaseTask {
public:
    explicit GetKvfsVersionTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::function<void()> mCompletionCallback;
    std::shared_ptr<VoveReadNV> mKvfsCmd;
};

// Both reads of a device behind a dongle in one task; reports type 5002.
class GetRemoteProductCategoryTask : public DazaruBaseTask {
public:
    explicit GetRemoteProductCategoryTask(uint16_t handle);
    std::shared_ptr<BaseMessage> getResult() override;
    void genTaskCmdList() override;

    std::shared_ptr<VoveReadNV> mCategoryCmd;
    std::shared_ptr<VoveReadNV> mKvfsCmd;
};
