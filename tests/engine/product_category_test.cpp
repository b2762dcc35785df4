/*
 * Feeds simulated answers to the tasks that turn a headset's product-category text and KVFS
 * version into a chip code, a category, a FOTA mode and a dongle link mode. Locally this takes two
 * tasks: the category task either reports itself or hands over to the KVFS task, which may raise
 * the chip code and then reports. The remote task asks for both values at once and stores the
 * outcome on the device or on its remote partner, depending on the connection. The device and FOTA
 * records are shared fixture state, so they are reset or preset between runs.
 */
#include "engine/product_category.h"

#include <gtest/gtest.h>

#include "tests/engine/common_queries_fixture.h"
#include "tests/engine/product_category_rows.h"

using namespace qtest;
using namespace pctest;

namespace {

// A text padded with zero bytes equals no row: only the KR774 test and the last row remain.
Outcome paddedOutcome(const std::string& t) {
    // The zero bytes are part of the compared text, so even a listed name such as KR7731 ends up
    // as unknown and reports directly.
    if (t.find("KR774") == std::string::npos) return {-1, 26, 1, 0, R};
    // 26 is the category freshDevice sets, which a KR774 text without a known word leaves alone.
    // Padded KR7742D_LEA_DONGLE gives 24 through its DONGLE word, while padded
    // KR7748AM_DUAL_CHIP_MASTER stays at 26.
    int32_t category = 26;
    if (t.find("HEADSET") != std::string::npos) category = 19;
    else if (t.find("EARBUDS") != std::string::npos) category = 18;
    else if (t.find("DONGLE") != std::string::npos) category = 24;
    return {113, category, 2, 1, H};
}

class ProductCategoryTest : public QueryTest {
protected:
    // Leaves the connected-device type as it is, so a test that needs another type sets it
    // separately and it stays in force for later runs in that test. Presets that differ from these
    // values must come after this call.
    void freshDevice() {
        device->mChipCode = -1;
        device->mProductCategory = 26;
        device->mDongleLinkMode = 1;
        fota()->mFotaMode = 1;
    }

    // Runs the local pair as the control would: the KVFS step only after a hand-over.
    void runLocal(const Bytes& value, uint8_t kvfsVersion, Outcome expected, const std::string& trace) {
        // The ASSERT checks in this helper return from the helper only, so the caller goes on with
        // its next row. The trace names the text that failed.
        SCOPED_TRACE(trace);
        int callbacks = 0;
        GetProductCategoryTask category(kHandle);
        category.mIsReportResult = true;
        category.mCompletionCallback = [&callbacks] { ++callbacks; };
        category.genTaskCmdList();
        ASSERT_EQ(feed(category, {nvAnswer(0x1002, value)}), 1u);
        // The device and FOTA fields are checked only after getResult, which has to run for the
        // outcome to be applied.
        const auto record = category.getResult();

        EXPECT_EQ(device->mChipCode.load(), expected.chip);
        EXPECT_EQ(device->mProductCategory.load(), expected.category);
        EXPECT_EQ(fota()->mFotaMode.load(), expected.fotaMode);
        EXPECT_EQ(device->mDongleLinkMode.load(), expected.dongleLinkMode);
        if (expected.reports) {
            ASSERT_TRUE(record);
            EXPECT_EQ(record->type, 9001);
            EXPECT_EQ(record->status, 0);
            EXPECT_EQ(record->value1, expected.category);
            EXPECT_EQ(category.mSkipStage, 10);
            EXPECT_TRUE(category.mIsReportResult);
            EXPECT_EQ(callbacks, 1);
            return;
        }
        // On a hand-over the category task must stay silent: no record, reporting switched off and
        // no completion call, or the caller would get two results for one query.
        EXPECT_FALSE(record);
        EXPECT_FALSE(category.mIsReportResult);
        EXPECT_EQ(category.mSkipStage, 12);
        EXPECT_EQ(callbacks, 0);

        GetKvfsVersionTask kvfs(kHandle);
        // Both tasks count into the same variable, so the final value of 1 proves that the pair as
        // a whole completes once.
        kvfs.mCompletionCallback = [&callbacks] { ++callbacks; };
        kvfs.genTaskCmdList();
        ASSERT_EQ(feed(kvfs, {nvAnswer(0x1001, {kvfsVersion, 0x00})}), 1u);
        const auto kvfsRecord = kvfs.getResult();
        ASSERT_TRUE(kvfsRecord);
        EXPECT_EQ(kvfsRecord->type, 9001);
        // The KVFS task reports the category that the first task stored on the device, under the
        // same type 9001, so the receiver cannot tell which step finished the query.
        EXPECT_EQ(kvfsRecord->value1, expected.category);
        EXPECT_EQ(callbacks, 1);
        // The expected code comes from raiseChipCode itself, so this checks only that the step is
        // applied; the literal values are tested in KvfsVersionRaisesChipCodes.
        EXPECT_EQ(device->mChipCode.load(), product_category::raiseChipCode(expected.chip, kvfsVersion));
    }
};

TEST_F(ProductCategoryTest, EveryLocalRowInUpperLowerAndPaddedText) {
    // KVFS version 1 raises no chip code, so the codes of the table can be compared unchanged.
    // Each row runs in upper case, in lower case and with two trailing zero bytes.
    for (const Row& row : kRows) {
        const std::string t = row.text;
        freshDevice();
        runLocal(text(t), 1, row.outcome, t);
        freshDevice();
        runLocal(text(lower(t)), 1, row.outcome, lower(t));
        freshDevice();
        Bytes padded = text(t);
        padded.insert(padded.end(), {0x00, 0x00});
        runLocal(padded, 1, paddedOutcome(t), t + " padded");
    }
    EXPECT_TRUE(log.contains("GetProductCategoryTask(0x0100)product category=KR7731_HEADSET"));
    EXPECT_TRUE(log.contains("GetKvfsVersionTask(0x0100)KvfsVersion=1"));
}

TEST_F(ProductCategoryTest, RowsThatDependOnTheDevice) {
    // KR7731 on a dongle; on earbuds only the chip code changes.
    freshDevice();
    device->mConnectedDeviceType = 2;
    runLocal(text("KR7731"), 1, {1, 0, 1, 1, H}, "dongle");
    freshDevice();
    device->mConnectedDeviceType = 1;
    // Category 5 and FOTA mode 2 differ from the fresh values, so an unwanted write on earbuds
    // would show. On a dongle the same text sets category 0 and mode 1.
    device->mProductCategory = 5;
    fota()->mFotaMode = 2;
    runLocal(text("KR7731"), 1, {1, 5, 2, 1, H}, "earbuds");

    // KR774 texts without a known word keep the category the device had.
    freshDevice();
    device->mConnectedDeviceType = 0;
    runLocal(text("KR7749"), 1, {113, 26, 2, 1, H}, "KR7749");
    freshDevice();
    runLocal(text("kr7740_earbuds"), 1, {113, 18, 2, 1, H}, "earbuds word");
    freshDevice();
    runLocal(text("KR7747_USB_DONGLE"), 1, {113, 24, 2, 1, H}, "dongle word");
}

// From version 2 on, codes 1 and 2 become 101, 21 becomes 102 and 22 becomes 103. Other codes
// stay, including 101, so applying the step twice does no further change.
TEST_F(ProductCategoryTest, KvfsVersionRaisesChipCodes) {
    const struct {
        int32_t before;
        uint8_t version;
        int32_t after;
    } cases[] = {
        {1, 2, 101}, {2, 2, 101}, {21, 2, 102}, {22, 2, 103}, {1, 0xFF, 101}, {22, 7, 103},
        {1, 1, 1}, {21, 0, 21}, {111, 2, 111}, {113, 2, 113}, {101, 2, 101}, {-1, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " version " << int(c.version));
        device->mChipCode = c.before;
        device->mProductCategory = 13;
        GetKvfsVersionTask task(kHandle);
        task.genTaskCmdList();
        // This answer holds a single byte, while runLocal sends two: the version is taken from the
        // first byte and the second may be absent.
        ASSERT_EQ(feed(task, {nvAnswer(0x1001, {c.version})}), 1u);
        EXPECT_EQ(task.getResult()->value1, 13.0);
        EXPECT_EQ(device->mChipCode.load(), c.after);
    }
    // Through the pair.
    freshDevice();
    // The category step must store chip code 1 before the KVFS step can turn it into 101.
    runLocal(text("KR7731_HEADSET"), 2, {1, 1, 2, 1, H}, "KR7731_HEADSET version 2");
    EXPECT_EQ(device->mChipCode.load(), 101);
    freshDevice();
    runLocal(text("KR7731_DUAL_CHIP_BT"), 2, {21, 20, 2, 1, H}, "dual chip BT version 2");
    EXPECT_EQ(device->mChipCode.load(), 102);
}

// Fixes the exact bytes sent. The length 06 00 counts the six bytes after it, and the ids 0x1002
// and 0x1001 travel low byte first, as 02 10 and 01 10.
TEST_F(ProductCategoryTest, LocalReadFrames) {
    GetProductCategoryTask category(kHandle);
    EXPECT_EQ(category.mName, "GetProductCategoryTask(0x0100)");
    EXPECT_EQ(category.mTaskType, 17);
    category.genTaskCmdList();
    ASSERT_EQ(category.mTaskCmdList.size(), 1u);  // an unknown text reports from here: no KVFS read
    EXPECT_EQ(category.mTaskCmdList[0]->mName, "GetProductCategory(0x0100)");
    EXPECT_EQ(category.mTaskCmdList[0]->mResultType, 9001);
    EXPECT_EQ(category.mTaskCmdList[0]->mRawPacket,
              (Bytes{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03}));

    // Even with type 2 the KVFS frame starts with 0x00, whereas the remote task on connection mode
    // 0 starts its frames with 0x80.
    device->mConnectedDeviceType = 2;  // the local reads always go to the device itself
    GetKvfsVersionTask kvfs(kHandle);
    EXPECT_EQ(kvfs.mName, "GetKvfsVersionTask(0x0100)");
    EXPECT_EQ(kvfs.mTaskType, 18);
    kvfs.genTaskCmdList();
    ASSERT_EQ(kvfs.mTaskCmdList.size(), 1u);
    EXPECT_EQ(kvfs.mTaskCmdList[0]->mName, "GetKvfsVersion(0x0100)");
    EXPECT_EQ(kvfs.mTaskCmdList[0]->mResultType, -1);
    EXPECT_EQ(kvfs.mTaskCmdList[0]->mRawPacket,
              (Bytes{0x00, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x01, 0x10, 0xE8, 0x03}));
    // The category answer is not the KVFS packet's.
    EXPECT_EQ(feed(kvfs, {nvAnswer(0x1002, text("KR7731"))}), 0u);
}

// An unknown text makes the category task report by itself, which is where it would call the
// callback. Invoking an empty std::function throws, so the task has to test it first and log a
// warning instead.
TEST_F(ProductCategoryTest, EmptyCompletionCallbackIsNotCalled) {
    GetProductCategoryTask category(kHandle);
    category.genTaskCmdList();
    ASSERT_EQ(feed(category, {nvAnswer(0x1002, text("NOPE"))}), 1u);
    const auto record = category.getResult();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value1, 26.0);
    bool warned = false;
    for (const auto& line : log.lines())
        if (line.first == 0 && line.second.find("warning = no completion callback") != std::string::npos) warned = true;
    EXPECT_TRUE(warned);
}

// The remote rules differ from the local ones. KR7731_DUAL_CHIP_BT keeps code 21 at version 2,
// where the local pair gives 102, and KR7756_LEA_DONGLE is unknown here although it is a local
// row.
TEST_F(ProductCategoryTest, RemoteMapping) {
    const struct {
        const char* text;
        uint8_t version;
        int32_t chip;
        int32_t category;
    } cases[] = {
        {"KR7731_HEADSET", 1, 1, 1},
        {"KR7731_HEADSET", 2, 101, 1},
        {"kr7734_dual_chip", 2, 103, 4},
        {"KR7731_DUAL_CHIP_BT", 2, 21, 20},
        {"KR7756_EARBUDS", 2, 111, 7},
        {"KR7742_X_HEADSET", 2, 113, 19},
        {"KR7745_EARBUDS", 1, 113, 18},
        {"KR7742D_LEA_DONGLE", 1, 113, 26},  // no dongle rows remotely
        {"KR7731_8M_DUAL_CHIP_MASTER", 2, 102, 23},
        {"KR7756_LEA_DONGLE", 1, -1, 26},
        {"SOMETHING", 2, -1, 26},
    };
    device->mConnectedDeviceType = 2;  // over LE Audio the routing byte is the handle's low byte
    device->mConnectionMode = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " version " << int(c.version));
        // 55 is no expected outcome, so a field that the task fails to write is noticed even when
        // the right result is the unknown pair -1 and 26.
        device->mChipCode = 55;
        device->mProductCategory = 55;
        GetRemoteProductCategoryTask task(kHandle);
        task.genTaskCmdList();
        ASSERT_EQ(feed(task, {nvAnswer(0x1001, {c.version}), nvAnswer(0x1002, text(c.text))}), 2u);
        const auto record = task.getResult();
        EXPECT_EQ(record->type, 5002);
        // The record carries 3 whatever the text was; the mapping itself can be read only from the
        // device fields.
        EXPECT_EQ(record->value1, 3.0);
        EXPECT_EQ(device->mChipCode.load(), c.chip);
        EXPECT_EQ(device->mProductCategory.load(), c.category);
    }
    Bytes padded = text("KR7731");
    padded.push_back(0x00);
    GetRemoteProductCategoryTask task(kHandle);
    task.genTaskCmdList();
    // The category answer comes first here and the version first in the loop above, so either
    // order must work. The version does not raise -1.
    ASSERT_EQ(feed(task, {nvAnswer(0x1002, padded), nvAnswer(0x1001, {2})}), 2u);
    task.getResult();
    EXPECT_EQ(device->mChipCode.load(), -1);
    EXPECT_EQ(device->mProductCategory.load(), 26);
}

TEST_F(ProductCategoryTest, RemoteOutcomeGoesToTheRemoteDeviceOnConnectionModeZero) {
    device->mConnectedDeviceType = 2;
    device->mConnectionMode = 0;
    // Preset so that an outcome written to the dongle instead of its partner would overwrite a
    // known value.
    device->mChipCode = 1;
    GetRemoteProductCategoryTask task(kHandle);
    EXPECT_EQ(task.mName, "GetRemoteProductCategoryTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 17);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 2u);
    EXPECT_EQ(task.mTaskCmdList[0]->mName, "GetProductCategory(0x0100)");
    EXPECT_EQ(task.mTaskCmdList[0]->mResultType, -1);
    EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket,
              (Bytes{0x80, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x02, 0x10, 0xE8, 0x03}));
    EXPECT_EQ(task.mTaskCmdList[1]->mName, "GetKvfsVersion(0x0100)");
    EXPECT_EQ(task.mTaskCmdList[1]->mRawPacket,
              (Bytes{0x80, 0x05, 0x5A, 0x06, 0x00, 0x0C, 0x0A, 0x01, 0x10, 0xE8, 0x03}));
    // The answers carry the same 0x80 byte as the requests.
    ASSERT_EQ(feed(task, {nvAnswer(0x1002, text("KR7734_EARBUDS"), 0x80), nvAnswer(0x1001, {3}, 0x80)}), 2u);
    const auto record = task.getResult();
    EXPECT_EQ(record->type, 5002);
    EXPECT_EQ(record->value1, 3.0);
    EXPECT_EQ(device->reports, 1);
    // The partner is registered under the handle with its low byte replaced by the routing byte:
    // 0x0100 and 0x80 give 0x0180.
    auto remote = device->findRemoteDevice(0x0180);
    ASSERT_TRUE(remote);
    // KR7734_EARBUDS maps to chip code 2, and version 3 raises it to 101.
    EXPECT_EQ(remote->mChipCode.load(), 101);
    EXPECT_EQ(remote->mProductCategory.load(), 14);
    EXPECT_EQ(device->mChipCode.load(), 1);  // the dongle keeps its own
    EXPECT_EQ(device->mProductCategory.load(), 26);

    // A headset asks the device itself.
    device->mConnectedDeviceType = 0;
    // The connection mode is still 0, so the device type alone decides that the routing byte is
    // now 0x00.
    GetRemoteProductCategoryTask headset(kHandle);
    headset.genTaskCmdList();
    EXPECT_EQ(headset.mTaskCmdList[0]->mRawPacket[0], 0x00);
}

}  // namespace
