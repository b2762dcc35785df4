#include "engine/connection_state.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/common_queries.h"
#include "tests/engine/common_queries_fixture.h"

using namespace qtest;

namespace {

class ConnectionStateTest : public QueryTest {
protected:
    static std::array<uint8_t, 2> destination() { return DazaruSdkManager::getInstance().relayDestination(); }
    static void file(DazaruBaseTask& task, const std::string& key, const Bytes& data) {
        task.mResultMap[key] = std::make_shared<VoveBaseResult>();
        task.mResultMap[key]->mData = data;
    }
};

TEST_F(ConnectionStateTest, ProbeFrameAndAnswer) {
    VoveCheckConnState probe(kHandle);
    EXPECT_EQ(probe.mName, "VoveCheckConnState(0x0100)");
    EXPECT_EQ(probe.mTimeout, 9000u);
    EXPECT_EQ(probe.mMaxRetry, 3u);
    Bytes out;
    probe.genRawVovePacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));

    EXPECT_FALSE(probe.respParser(answer(0x00, 0x5B, 0x2C80, {})));  // no state byte
    EXPECT_EQ(probe.mResultCode, 34);
    for (uint8_t state : {0x00, 0x03, 0xFF}) {  // accepted whatever the state
        VoveCheckConnState p(kHandle);
        EXPECT_TRUE(p.respParser(answer(0x00, 0x5B, 0x2C80, {state})));
        ASSERT_EQ(p.mResults.size(), 1u);
        EXPECT_EQ(p.mResults[0]->mData, Bytes{state});
    }
}

TEST_F(ConnectionStateTest, TwsTaskPacketsByDeviceAndTarget) {
    const struct {
        int32_t connected;
        uint8_t target;
        bool probe;
        uint32_t recipient;
        uint8_t prefix;
    } cases[] = {
        {0, 0, false, 0, 0x00}, {1, 0, false, 1, 0x80}, {2, 0, true, 1, 0x80},
        {0, 9, false, 9, 0x00}, {2, 9, true, 9, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.connected << " target " << int(c.target));
        device->mConnectedDeviceType = c.connected;
        device->mTarget = c.target;
        GetTwsConnectionStatusTask task(kHandle);
        EXPECT_EQ(task.mName, "GetTwsConnectionStatusTask(0x0100)");
        EXPECT_EQ(task.mTaskType, 20);
        task.genTaskCmdList();
        ASSERT_EQ(task.mTaskCmdList.size(), c.probe ? 2u : 1u);
        if (c.probe) {
            EXPECT_EQ(task.mTaskCmdList[0]->mName, "GetMmiStateCmd(0x0100)");
            EXPECT_EQ(task.mTaskCmdList[0]->mRawPacket, (Bytes{0x00, 0x05, 0x5A, 0x02, 0x00, 0x80, 0x2C}));
        }
        const auto& query = task.mTaskCmdList.back();
        EXPECT_EQ(query->mName, "GET_TWS_CONNECT_STATUS(0x0100)");
        EXPECT_EQ(query->mCmdRecipient, c.recipient);
        EXPECT_EQ(query->mRawPacket, (Bytes{c.prefix, 0x05, 0x5A, 0x02, 0x00, 0x00, 0x0D}));
        EXPECT_TRUE(log.contains("GetTwsConnectionStatusTask(0x0100)targetDevice=" + std::to_string(c.target)));
    }
}

TEST_F(ConnectionStateTest, DestinationListsGiveTheRelayDestination) {
    const struct {
        const char* what;
        Bytes list;
        bool filed;
        int found;
        std::array<uint8_t, 2> destination;
    } cases[] = {
        {"partner second", {0x01, 0x00, 0x05, 0x02}, true, 1, {0x05, 0x02}},
        {"partner first", {0x05, 0x01, 0x00, 0x02}, true, 1, {0x05, 0x01}},
        {"05 at an odd index", {0x02, 0x05, 0x03, 0x01}, true, 0, {0x09, 0x09}},
        {"lone 05", {0x05}, true, 0, {0x09, 0x09}},
        {"lone 05 after an entry", {0x01, 0x00, 0x05}, true, 0, {0x09, 0x09}},
        {"empty list", {}, true, 0, {0x09, 0x09}},
        {"no record", {}, false, 0, {0x09, 0x09}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DazaruSdkManager::getInstance().setRelayDestination(0x09, 0x09);
        device->gIsPartnerExisting = c.found ? 0 : 1;
        GetTwsConnectionStatusTask tws(kHandle);
        tws.genTaskCmdList();  // the record is read through the task's query
        if (c.filed) file(tws, "GET_TWS_CONNECT_STATUS(0x0100)", c.list);
        const auto record = tws.getResult();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, 1009);
        EXPECT_EQ(record->status, 0);
        EXPECT_EQ(record->value1, c.found);
        EXPECT_EQ(record->value2, 0.0);
        EXPECT_EQ(destination(), c.destination);
        EXPECT_EQ(device->gIsPartnerExisting.load(), c.found);

        // The LE variant reads the list the same way.
        DazaruSdkManager::getInstance().setRelayDestination(0x09, 0x09);
        GetLEATwsConnectionStatusTask le(kHandle);
        le.genTaskCmdList();
        if (c.filed) file(le, "GET_TWS_CONNECT_STATUS(0x0100)", c.list);
        EXPECT_EQ(le.getResult()->value1, c.found);
        EXPECT_EQ(destination(), c.destination);
    }
}

TEST_F(ConnectionStateTest, LearnedDestinationAddressesTheNextRelayedFrame) {
    device->mConnectedDeviceType = 1;
    GetTwsConnectionStatusTask task(kHandle);
    task.genTaskCmdList();
    ASSERT_EQ(feed(task, {answer(0x80, 0x5B, 0x0D00, {0x01, 0x00, 0x05, 0x02})}), 1u);
    EXPECT_EQ(task.getResult()->value1, 1.0);
    EXPECT_EQ(device->gIsPartnerExisting.load(), 1);

    GetAgentChannelCmd relayed(kHandle);
    relayed.mCmdRecipient = 2;
    Bytes out;
    relayed.genRawVovePacket(out);
    EXPECT_EQ(out, (Bytes{0x00, 0x05, 0x5A, 0x0A, 0x00, 0x01, 0x0D, 0x05, 0x02, 0x05, 0x5A, 0x02, 0x00, 0xD4, 0x0C}));
}

TEST_F(ConnectionStateTest, ConnectionStateCallbackGetsTheProbeState) {
    device->mConnectedDeviceType = 2;
    std::vector<uint8_t> states;
    GetTwsConnectionStatusTask task(kHandle);
    task.mConnStateCallback = [&states](uint8_t s) { states.push_back(s); };
    task.genTaskCmdList();
    ASSERT_EQ(feed(task, {answer(0x00, 0x5B, 0x2C80, {0x03}), answer(0x80, 0x5B, 0x0D00, {0x05, 0x01})}), 2u);
    task.getResult();
    EXPECT_EQ(states, (std::vector<uint8_t>{0x03}));

    // A headset sends no probe: there is no state to pass on.
    states.clear();
    device->mConnectedDeviceType = 0;
    GetTwsConnectionStatusTask headset(kHandle);
    headset.mConnStateCallback = [&states](uint8_t s) { states.push_back(s); };
    headset.genTaskCmdList();
    ASSERT_EQ(feed(headset, {answer(0x00, 0x5B, 0x0D00, {0x05, 0x01})}), 1u);
    EXPECT_EQ(headset.getResult()->value1, 1.0);
    EXPECT_TRUE(states.empty());
}

TEST_F(ConnectionStateTest, LeStatusVerdicts) {
    const struct {
        const char* what;
        Bytes frame;
        bool accepted;
        int32_t code;
    } cases[] = {
        {"status 0", answer(0x00, 0x5B, 0x2C93, {0x00}), true, 4},
        {"status 2", answer(0x00, 0x5B, 0x2C93, {0x02}), true, 3},
        {"status 0x80", answer(0x00, 0x5B, 0x2C93, {0x80, 0x11}), true, 3},
        {"status 0xFF", answer(0x00, 0x5B, 0x2C93, {0xFF}), false, 37},
        {"short", answer(0x00, 0x5B, 0x2C93, {}), false, 34},
        {"other command, status 2", answer(0x00, 0x5B, 0x2C80, {0x02}), false, 3},
        {"other command, status 0", answer(0x00, 0x5B, 0x2C80, {0x00}), false, 33},
        {"other command, status 0xFF", answer(0x00, 0x5B, 0x0CD4, {0xFF}), false, 3},
        {"indication, status 2", answer(0x00, 0x5D, 0x2C93, {0x02}), false, 32},
        {"indication of another command", answer(0x00, 0x5D, 0x0D02, {0x01}), false, 32},
        {"not local", answer(0x80, 0x5B, 0x2C93, {0x02}), false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VoveLEACheckDeviceStatus probe(kHandle);
        EXPECT_EQ(probe.respParser(c.frame), c.accepted);
        EXPECT_EQ(probe.mResultCode, c.code);
        if (c.accepted) {
            EXPECT_TRUE(probe.mCmdStatus);
        }
    }
}

TEST_F(ConnectionStateTest, LeStatusAfterAFrameForSomeoneElse) {
    // A frame turned away by its routing byte is not judged on the answer seen before it.
    VoveLEACheckDeviceStatus probe(kHandle);
    EXPECT_TRUE(probe.respParser(answer(0x00, 0x5B, 0x2C93, {0x02})));
    EXPECT_FALSE(probe.respParser(answer(0x80, 0x5B, 0x2C93, {0x02})));
    EXPECT_FALSE(probe.respParser(answer(0x00, 0x5B, 0x2C80, {})));
    EXPECT_FALSE(probe.respParser(Bytes{}));
}

TEST_F(ConnectionStateTest, LeProbeCarriesTheRemoteAddress) {
    auto remote = device->addRemote(kHandle);  // the handle's own entry in the list
    remote->address = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
    device->mConnectedDeviceType = 2;

    GetLEATwsConnectionStatusTask tws(kHandle);
    EXPECT_EQ(tws.mTaskType, 20);
    tws.genTaskCmdList();
    ASSERT_EQ(tws.mTaskCmdList.size(), 2u);
    const auto& probe = tws.mTaskCmdList[0];
    EXPECT_EQ(probe->mName, "VoveLEACheckDeviceStatus(0x0100)");
    EXPECT_EQ(probe->mMaxRetry, 1u);
    EXPECT_EQ(probe->mRawPacket,
              (Bytes{0x00, 0x05, 0x5A, 0x09, 0x00, 0x93, 0x2C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00}));
    EXPECT_EQ(tws.mTaskCmdList[1]->mName, "GET_TWS_CONNECT_STATUS(0x0100)");
    EXPECT_EQ(tws.mTaskCmdList[1]->mCmdRecipient, 1u);

    // Not a dongle: only the destinations query.
    device->mConnectedDeviceType = 0;
    GetLEATwsConnectionStatusTask headset(kHandle);
    headset.genTaskCmdList();
    ASSERT_EQ(headset.mTaskCmdList.size(), 1u);
    EXPECT_EQ(headset.mTaskCmdList[0]->mCmdRecipient, 0u);

    // The single-device probe goes out whatever the device type.
    GetLEAConnectionStatusTask status(kHandle);
    EXPECT_EQ(status.mTaskType, 83);
    status.genTaskCmdList();
    ASSERT_EQ(status.mTaskCmdList.size(), 1u);
    EXPECT_EQ(status.mTaskCmdList[0]->mRawPacket, probe->mRawPacket);
    ASSERT_EQ(feed(status, {answer(0x00, 0x5B, 0x2C93, {0x02})}), 1u);
    const auto record = status.getResult();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, -1);
    EXPECT_EQ(record->value1, 0.0);
}

}  // namespace
