#include <gtest/gtest.h>

#include <cstring>

#include "engine/check_mmi_state_task.h"
#include "engine/vove_get_mmi_state.h"
#include "tests/engine/common_queries_fixture.h"

using namespace qtest;

namespace {

class MmiStateTest : public QueryTest {};

TEST_F(MmiStateTest, CommandFrameAndAnswer) {
    VoveGetMmiState cmd(kHandle);
    EXPECT_EQ(cmd.mName, "VoveGetMmiState(0x0100)");
    EXPECT_EQ(cmd.mTimeout, 9000u);
    EXPECT_EQ(cmd.mResultType, 0x138A);
    EXPECT_EQ(cmd.mMinRespLength, 7u);
    EXPECT_TRUE(cmd.mNoStatusByte);
    Bytes out;
    cmd.genRawVovePacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
    EXPECT_FALSE(cmd.respParser(answer(0x00, 0x5B, 0x2C80, {})));
    EXPECT_EQ(cmd.mResultCode, 34);
    EXPECT_TRUE(cmd.respParser(answer(0x00, 0x5B, 0x2C80, {0x03})));
    ASSERT_EQ(cmd.mResults.size(), 1u);
    EXPECT_EQ(cmd.mResults[0]->mData, Bytes{0x03});
}

TEST_F(MmiStateTest, TaskAlwaysAsksTheLocalDeviceOnce) {
    fota()->mCmdRecipient = 1;
    device->mConnectedDeviceType = 2;
    CheckMmiStateTask task(kHandle);
    EXPECT_EQ(task.mName, "CheckMmiStateTask(0x0100)");
    EXPECT_EQ(task.mTaskType, 49);
    EXPECT_EQ(task.mSkipStage, 12);
    EXPECT_FALSE(task.mIsReportResult);
    task.genTaskCmdList();
    ASSERT_EQ(task.mTaskCmdList.size(), 1u);
    const auto& packet = task.mTaskCmdList[0];
    EXPECT_EQ(packet->mName, "GetMmiStateCmd(0x0100)");
    EXPECT_EQ(packet->mCmdRecipient, 0u);
    EXPECT_EQ(packet->mMaxRetry, 0u);
    EXPECT_EQ(packet->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
}

// Either the state reports and the remote category query is skipped, or the state stays
// silent and that query reports: the remote-status check reports once.
TEST_F(MmiStateTest, RemoteStatusDecision) {
    const struct {
        uint8_t state;
        int32_t connected;
        int32_t mode;
        bool skip;
    } cases[] = {
        {2, 2, 0, true}, {0, 2, 0, true}, {3, 2, 0, false}, {5, 2, 0, false},
        {3, 0, 0, true}, {3, 2, 1, true}, {3, 2, 4, true}, {3, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " type " << c.connected << " mode " << c.mode);
        device->mConnectedDeviceType = c.connected;
        device->mConnectionMode = c.mode;
        std::vector<uint8_t> seen;
        CheckMmiStateTask task(kHandle);
        task.mIsReportResult = true;
        task.mOnMmiState = [&seen](uint8_t s) { seen.push_back(s); };
        task.genTaskCmdList();
        ASSERT_EQ(feed(task, {answer(0x00, 0x5B, 0x2C80, {c.state})}), 1u);
        const auto record = task.getResult();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, 0x138A);
        EXPECT_EQ(record->status, 0);
        EXPECT_EQ(record->value1, c.state);
        EXPECT_STREQ(record->message, std::to_string(c.state).c_str());
        EXPECT_EQ(task.mSkipStage, c.skip ? 11 : 12);
        EXPECT_EQ(task.mIsReportResult, c.skip);
        EXPECT_EQ(seen, std::vector<uint8_t>{c.state});
    }
}

}  // namespace
