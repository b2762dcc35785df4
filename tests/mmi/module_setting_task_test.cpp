#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/name_tables.h"
#include "mmi/module_setting_task.h"
#include "tests/mmi/mmi_test_support.h"

using namespace mmitest;

namespace {

// The answer of the device for one module, without prefix.
Bytes getAnswer(uint16_t module, const Bytes& data) {
    return vove(0x5B, 0x2C83, concat({0x00, static_cast<uint8_t>(module), static_cast<uint8_t>(module >> 8)}, data));
}
Bytes setAnswer(uint16_t module) {
    return vove(0x5B, 0x2C82, {0x00, static_cast<uint8_t>(module), static_cast<uint8_t>(module >> 8)});
}

struct TaskRow {
    const char* name;
    std::function<std::shared_ptr<DazaruBaseTask>()> make;
    int32_t type;
    const char* typeName;
    int32_t priority;
    std::vector<Bytes> frames;   // without the routing prefix, in sending order
    std::vector<Bytes> answers;  // without the routing prefix
    int32_t resultType;
    double value1;
    double value2;
};

std::vector<TaskRow> taskRows() {
    const uint16_t h = kHandle;
    return {
        {"GetTouchStatusTask(0x0100)", [h] { return std::make_shared<GetTouchStatusTask>(h); }, 45,
         "GET_TOUCH_STATUS", 0, {vove(0x5A, 0x2C83, {0x00, 0x00})}, {getAnswer(0, {0x01})}, 1500, 1, 0},
        {"SetTouchStatusTask(0x0100)", [h] { return std::make_shared<SetTouchStatusTask>(h, 1); }, 46,
         "SET_TOUCH_STATUS", 2, {vove(0x5A, 0x2C82, {0x00, 0x00, 0x01})}, {setAnswer(0)}, 1501, 0, 0},
        {"GetAutoPlayPauseStatusTask(0x0100)", [h] { return std::make_shared<GetAutoPlayPauseStatusTask>(h); }, 32,
         "GET_AUTO_PLAY_PAUSE_STATUS", 0, {vove(0x5A, 0x2C83, {0x02, 0x00})}, {getAnswer(2, {0x01})}, 1502, 1, 0},
        {"SetAutoPlayPauseStatusTask(0x0100)", [h] { return std::make_shared<SetAutoPlayPauseStatusTask>(h, 0); },
         33, "SET_AUTO_PLAY_PAUSE_STATUS", 2, {vove(0x5A, 0x2C82, {0x02, 0x00, 0x00})}, {setAnswer(2)}, 1503, 0, 0},
        {"GetAutoPowerOffStatusTask(0x0100)", [h] { return std::make_shared<GetAutoPowerOffStatusTask>(h); }, 34,
         "GET_AUTO_POWER_OFF_STATUS", 0, {vove(0x5A, 0x2C83, {0x01, 0x00})},
         {getAnswer(1, {0x01, 0x00, 0x2C, 0x01})}, 1504, 5, 0},
        {"SetAutoPowerOffStatusTask(0x0100)", [h] { return std::make_shared<SetAutoPowerOffStatusTask>(h, 5); }, 35,
         "SET_AUTO_POWER_OFF_STATUS", 2, {vove(0x5A, 0x2C82, {0x01, 0x00, 0x01, 0x00, 0x2C, 0x01})}, {setAnswer(1)},
         1505, 0, 0},
        {"GetSidetoneLevelTask(0x0100)", [h] { return std::make_shared<GetSidetoneLevelTask>(h); }, 69,
         "GET_SIDETONE_LEVEL", 0, {vove(0x5A, 0x2C83, {0x06, 0x00})}, {getAnswer(6, {0x34, 0x12})}, 1506, 4660, 0},
        {"SetSidetoneLevelTask(0x0100)", [h] { return std::make_shared<SetSidetoneLevelTask>(h, -1); }, 70,
         "SET_SIDETONE_LEVEL", 2, {vove(0x5A, 0x2C82, {0x06, 0x00, 0xFF, 0xFF})}, {setAnswer(6)}, 1506, -1, 0},
        {"GetSidetoneStateTask(0x0100)", [h] { return std::make_shared<GetSidetoneStateTask>(h); }, 47,
         "GET_SIDETONE_STATE", 0, {vove(0x5A, 0x2C83, {0x07, 0x00}), vove(0x5A, 0x2C83, {0x06, 0x00})},
         {getAnswer(7, {0x01}), getAnswer(6, {0x0A, 0x00})}, 1508, 1, 10},
        {"SetSidetoneStateTask(0x0100)", [h] { return std::make_shared<SetSidetoneStateTask>(h, 1, 10); }, 48,
         "SET_SIDETONE_STATE", 2,
         {Bytes{0x05, 0x5A, 0x05, 0x00, 0x82, 0x2C, 0x07, 0x00, 0x01},
          Bytes{0x05, 0x5A, 0x06, 0x00, 0x82, 0x2C, 0x06, 0x00, 0x0A, 0x00}},
         {setAnswer(7), setAnswer(6)}, 1509, 0, 0},
        {"GetVoicePromptsStatusTask(0x0100)", [h] { return std::make_shared<GetVoicePromptsStatusTask>(h); }, 52,
         "GET_VOICE_PROMPTS_STATUS", 2, {vove(0x5A, 0x2C83, {0x09, 0x00})}, {getAnswer(9, {0x03})}, 1510, 3, 0},
        {"SetVoicePromptsStatusTask(0x0100)", [h] { return std::make_shared<SetVoicePromptsStatusTask>(h, 0x81); },
         53, "SET_VOICE_PROMPTS_STATUS", 2, {vove(0x5A, 0x2C82, {0x09, 0x00, 0x81})}, {setAnswer(9)}, 1511, 0, 0},
        {"GetAdvancedPassthroughStatusTask(0x0100)",
         [h] { return std::make_shared<GetAdvancedPassthroughStatusTask>(h); }, 56, "GET_ADVANCED_PASSTHROUGH_STATUS",
         0, {vove(0x5A, 0x2C83, {0x08, 0x00})}, {getAnswer(8, {0x01})}, 7000, 1, 0},
        {"SetAdvancedPassthroughStatusTask(0x0100)",
         [h] { return std::make_shared<SetAdvancedPassthroughStatusTask>(h, 1); }, 57,
         "SET_ADVANCED_PASSTHROUGH_STATUS", 2, {vove(0x5A, 0x2C82, {0x08, 0x00, 0x01})}, {setAnswer(8)}, 7001, 0, 0},
    };
}

class ModuleSettingTaskTest : public ::testing::Test {
protected:
    TwoDevices devices_;
};

// Every task, its constants, its frames on both routes, its answers and its result.
TEST_F(ModuleSettingTaskTest, FramesAndResultsOfEveryTask) {
    for (const TaskRow& row : taskRows()) {
        for (int32_t connected : {0, -1, 2}) {
            SCOPED_TRACE(std::string(row.name) + " connected type " + std::to_string(connected));
            devices_.device->mConnectedDeviceType = connected;
            // The partner's presence changes nothing: these tasks ask the agent only.
            devices_.device->gIsPartnerExisting = 1;
            const uint8_t prefix = connected == 0 ? 0x00 : 0x80;
            auto task = row.make();
            EXPECT_EQ(task->mName, row.name);
            EXPECT_EQ(task->mTaskType, row.type);
            EXPECT_EQ(commandName(task->mTaskType), row.typeName);
            EXPECT_EQ(task->mPriority, row.priority);
            EXPECT_EQ(task->mSkipStage, 12);
            EXPECT_TRUE(task->mTaskCmdList.empty());  // nothing is built before the task starts

            task->genTaskCmdList();
            ASSERT_EQ(task->mTaskCmdList.size(), row.frames.size());
            for (size_t i = 0; i < row.frames.size(); ++i) {
                EXPECT_EQ(task->mTaskCmdList[i]->mCmdRecipient, connected == 0 ? 0u : 1u);
                EXPECT_EQ(task->mTaskCmdList[i]->mRawPacket, direct(prefix, row.frames[i])) << i;
            }
            std::vector<Bytes> answers;
            for (const Bytes& a : row.answers) answers.push_back(direct(prefix, a));
            ASSERT_TRUE(answerAll(*task, answers));
            const std::shared_ptr<BaseMessage> result = task->getResult();
            ASSERT_TRUE(result);
            EXPECT_EQ(result->type, row.resultType);
            EXPECT_EQ(result->status, 0);
            EXPECT_EQ(result->value1, row.value1);
            EXPECT_EQ(result->value2, row.value2);
            EXPECT_STREQ(result->message, "");
        }
    }
}

TEST_F(ModuleSettingTaskTest, CommandsKeepTheirDefaultNamesExceptTheSidetoneLevelSetter) {
    GetSidetoneStateTask get(kHandle);
    get.genTaskCmdList();
    EXPECT_EQ(get.mTaskCmdList[0]->mName, "GetSidetoneStateCmd(0x0100)");
    EXPECT_EQ(get.mTaskCmdList[1]->mName, "GetSidetoneLevelCmd(0x0100)");
    SetSidetoneStateTask set(kHandle, 1, 10);
    set.genTaskCmdList();
    EXPECT_EQ(set.mTaskCmdList[1]->mName, "SetSidetoneLevelCmd(0x0100)");
    SetSidetoneLevelTask level(kHandle, 7);
    level.genTaskCmdList();
    EXPECT_EQ(level.mTaskCmdList[0]->mName, "SET_SIDETONE(0x0100)");
}

TEST_F(ModuleSettingTaskTest, EveryTaskHasCommandsEvenWithoutItsDevice) {
    DazaruSdkManager::getInstance().removeAll();
    for (const TaskRow& row : taskRows()) {
        auto task = row.make();
        task->genTaskCmdList();
        ASSERT_EQ(task->mTaskCmdList.size(), row.frames.size()) << row.name;
        // The unset connected-device type routes through 1.
        EXPECT_EQ(task->mTaskCmdList[0]->mCmdRecipient, 1u) << row.name;
        EXPECT_FALSE(task->mTaskCmdList[0]->mRawPacket.empty()) << row.name;
    }
}

TEST_F(ModuleSettingTaskTest, AutoPowerOffMinutesAndSeconds) {
    struct Row {
        Bytes deviceData;
        double minutes;
    };
    const Row gets[] = {
        {{0x01, 0x00, 0x2C, 0x01}, 5},  // 300 s
        {{0x01, 0x00, 0x3B, 0x00}, 0},  // 59 s
        {{0x01, 0x00, 0xF0, 0xFF}, 1092},
        {{0x00, 0x00}, 0},
        {{0x00, 0x00, 0x2C, 0x01}, 0},  // disabled: the time is not read
    };
    for (const Row& row : gets) {
        GetAutoPowerOffStatusTask task(kHandle);
        task.genTaskCmdList();
        ASSERT_TRUE(answerAll(task, {direct(0x80, getAnswer(1, row.deviceData))}));
        EXPECT_EQ(task.getResult()->value1, row.minutes);
    }

    struct Set {
        int32_t interval;
        Bytes payload;
    };
    const Set sets[] = {
        {0, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {5, {0x01, 0x00, 0x01, 0x00, 0x2C, 0x01}},
        {1092, {0x01, 0x00, 0x01, 0x00, 0xF0, 0xFF}},
        // Larger intervals are refused before a task exists; the task itself still works in
        // 64 bits, so the enable word never flips through an overflow.
        {1093, {0x01, 0x00, 0x01, 0x00, 0x2C, 0x00}},
        {35791395, {0x01, 0x00, 0x01, 0x00, 0x34, 0x00}},
    };
    for (const Set& row : sets) {
        SetAutoPowerOffStatusTask task(kHandle, row.interval);
        EXPECT_EQ(task.mTime, int64_t{row.interval} * 60);
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), 1u);
        EXPECT_EQ(task.mTaskCmdList[0]->mPayload, row.payload) << row.interval;
    }
}

TEST_F(ModuleSettingTaskTest, RefusedAnswersLeaveNoRecord) {
    // An answer for another module or with a failed status is not the command's answer.
    GetTouchStatusTask task(kHandle);
    task.genTaskCmdList();
    auto& cmd = task.mTaskCmdList[0];
    EXPECT_FALSE(cmd->respParser(direct(0x80, getAnswer(7, {0x01}))));
    EXPECT_FALSE(cmd->respParser(direct(0x80, vove(0x5B, 0x2C83, {0x01, 0x00, 0x00, 0x01}))));
    EXPECT_EQ(cmd->mResultCode, 3);
    EXPECT_FALSE(cmd->respParser(direct(0x00, getAnswer(0, {0x01}))));  // wrong routing byte
    EXPECT_TRUE(cmd->mResults.empty());

    GetSidetoneStateTask state(kHandle);
    state.genTaskCmdList();
    EXPECT_FALSE(state.mTaskCmdList[1]->respParser(direct(0x80, getAnswer(6, {0x0A}))));  // level cut short
    EXPECT_EQ(state.mTaskCmdList[1]->mResultCode, 34);
}

TEST_F(ModuleSettingTaskTest, BuildingTwiceDoesNotDuplicateCommands) {
    SetSidetoneStateTask task(kHandle, 0, 3);
    task.genTaskCmdList();
    task.genTaskCmdList();
    EXPECT_EQ(task.mTaskCmdList.size(), 2u);
}

}  // namespace
