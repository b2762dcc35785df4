// The remote-device list of a local device, remote devices' handles and controls, and their
// records on the local device's scheduler.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/peq_control.h"
#include "engine/fota_data.h"
#include "tests/api/device_test_support.h"

namespace devtest {
namespace {

using Kind = DazaruBaseDevice::ControlKind;

// The addresses differ in each of the first six bytes, so a look-up cannot take one device for
// another.
const std::vector<uint8_t> kAddrA = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0x00};
const std::vector<uint8_t> kAddrB = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0x01};
const std::vector<uint8_t> kAddrC = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0x00};

// Shared by the tests of this program, so a test that counts calls sets it to 0 first. It is
// atomic because a result may be delivered from a thread other than the test's.
std::atomic<int> gRemoteCallbacks{0};
void remoteApiResult(Result) { ++gRemoteCallbacks; }

size_t listSize(DazaruLocalDevice& local) { return local.getRemoteDeviceList().size(); }

// One list is walked through a chain of reports, and each step starts from the state the last one
// left. Steps cannot be reordered or dropped without changing the handles expected further down.
TEST(RemoteDeviceList, HandlesComeFromTheDongleIdsAndFollowItsReports) {
    // Log lines are captured by the high byte of the handle: 0x0100 >> 8 is 1.
    LogCapture log(1);
    auto local = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
    // The values differ from one another, so a field copied from the wrong source would show. They
    // must be set before the first report, since the new remote device takes them over when it is
    // made.
    local->mConnectionMode = 4;
    local->mChipCode = 101;
    local->mProductCategory = 3;
    local->mTarget = 9;
    local->mConnectedDeviceType = 1;
    local->mApiResultCallback = &remoteApiResult;
    // Fota data lives in a process-wide map under the handle, not in the device. The 7 stored for
    // 0x0100 is expected again under 0x0103.
    FotaDataMap::getInstance().getFotaData(0x0100)->mFotaMode = 7;

    // A new address with id 3.
    LEAStatusResult r = report(kAddrA, 3, 0, 4, 1, 2);
    // After address and id, the arguments of the report are state, link type, listed mark and
    // group id.
    local->UpdateRemoteDeviceStatus(r);
    // A remote handle is the high byte of the local handle joined with the reported id: 0x0100 and
    // 3 give 0x0103.
    std::shared_ptr<DazaruRemoteDevice> a = local->getRemoteDevice(0x0103);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mHandle, 0x0103);
    EXPECT_EQ(a->tag(), "DazaruRemoteDevice(0x0103)");
    EXPECT_EQ(local->QueryRemoteDeviceHandle(kAddrA), 0x0103);
    EXPECT_EQ(local->QueryRemoteDeviceAddress(0x0103), kAddrA);
    EXPECT_EQ(local->QueryRemoteDeviceGroupId(kAddrA), 2);
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)find a new remote device, address=0xA1A2A3A4A5A600"));
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)target device=9"));
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)UpdateRemoteDeviceStatus"));
    // The log writes the handle in decimal: 0x0103 is 259.
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)query handle=259"));
    // What the new device takes from its local device.
    EXPECT_EQ(a->mConnectionMode, 4);
    EXPECT_EQ(a->mChipCode, 101);
    EXPECT_EQ(a->mProductCategory, 3);
    EXPECT_EQ(a->mTarget, 9);
    EXPECT_EQ(a->mConnectedDeviceType, 1);
    EXPECT_EQ(a->mApiResultCallback.load(), &remoteApiResult);
    EXPECT_EQ(FotaDataMap::getInstance().getFotaData(0x0103)->mFotaMode.load(), 7u);
    LEAStatusResult stored;
    ASSERT_TRUE(local->copyRemoteDeviceStatus(0x0103, stored));
    EXPECT_EQ(stored.remote_handle_id, 0x0103);
    // The report gave state 0, which counts as not active; the next report gives 1 and turns the
    // answer around.
    EXPECT_FALSE(local->isRemoteDeviceActive(0x0103));

    // The same address with id 5: the handle changes.
    log.clear();
    // Changed before the report so that the check on the remote device shows that a handle change
    // copies the local values again, not just the first sighting.
    local->mChipCode = 102;
    r = report(kAddrA, 5, 1, 4, 1, 2);
    local->UpdateRemoteDeviceStatus(r);
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)handle change"));
    EXPECT_EQ(local->getRemoteDevice(0x0103), nullptr);
    // The list must hold the same object under the new handle: callers that kept a pointer to the
    // device stay connected to it.
    EXPECT_EQ(local->getRemoteDevice(0x0105), a);
    EXPECT_EQ(a->mHandle, 0x0105);
    EXPECT_EQ(a->tag(), "DazaruRemoteDevice(0x0105)");
    EXPECT_EQ(a->mChipCode, 102);
    EXPECT_TRUE(local->isRemoteDeviceActive(0x0105));

    // The known address without id: the handle stays, the rest is updated.
    log.clear();
    r = report(kAddrA, 0xFF, 0, 5, 0, 9);
    local->UpdateRemoteDeviceStatus(r);
    EXPECT_FALSE(log.contains("handle change"));
    // Id 0xFF means that the report carries no id. Taken literally it would move the device to
    // 0x01FF, so the handle must stay 0x0105 while group, state, link type and listed mark are
    // overwritten.
    ASSERT_TRUE(local->copyRemoteDeviceStatus(0x0105, stored));
    EXPECT_EQ(stored.group_id, 9);
    EXPECT_EQ(stored.state, 0);
    EXPECT_EQ(stored.link_type, 5);
    EXPECT_EQ(stored.listed, 0);
    EXPECT_FALSE(local->isRemoteDeviceActive(0x0105));

    // A new address with the id that A holds: A goes first.
    log.clear();
    r = report(kAddrB, 5, 1, 4, 1, 1);
    local->UpdateRemoteDeviceStatus(r);
    // A was last reported with state 0, so it counts as non-active when B claims id 5.
    EXPECT_TRUE(log.contains("tag = DazaruLocalDevice(0x0100), step = remove non-active L device"));
    // One entry, not two: two devices under 0x0105 would make look-ups by handle ambiguous.
    EXPECT_EQ(listSize(*local), 1u);
    std::shared_ptr<DazaruRemoteDevice> b = local->getRemoteDevice(0x0105);
    ASSERT_NE(b, nullptr);
    // B gets an object of its own; A's object is not renamed to serve the new address.
    EXPECT_NE(b, a);
    EXPECT_EQ(local->QueryRemoteDeviceHandle(kAddrA), 0x01FF);
    // A lives on while this test holds it, but the list no longer finds it.
    EXPECT_EQ(a->mHandle, 0x0105);

    // A new address without id.
    log.clear();
    r = report(kAddrC, 0xFF);
    local->UpdateRemoteDeviceStatus(r);
    EXPECT_FALSE(log.contains("remove non-active"));
    EXPECT_EQ(listSize(*local), 2u);
    EXPECT_NE(local->getRemoteDevice(0x01FF), nullptr);
    // This equals the answer for an unknown address, so 0x01FF alone does not tell whether a
    // device is listed. The list size and the look-up by handle show that C is.
    EXPECT_EQ(local->QueryRemoteDeviceHandle(kAddrC), 0x01FF);

    // Look-ups that find nothing.
    log.clear();
    EXPECT_EQ(local->QueryRemoteDeviceHandle({1, 2, 3}), 0x01FF);
    EXPECT_EQ(local->QueryRemoteDeviceGroupId({1, 2, 3}), 0xFF);
    EXPECT_TRUE(local->QueryRemoteDeviceAddress(0x0177).empty());
    // Look-ups that fail are logged as well; the missing group id appears as 255, which is 0xFF.
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)query address=0x"));
    EXPECT_TRUE(log.contains("DazaruLocalDevice(0x0100)query group_id=255"));
    EXPECT_FALSE(local->isRemoteDeviceActive(0x0177));
    EXPECT_EQ(local->getRemoteDevice(0x0177), nullptr);
}

// Each case fills a fresh list, applies one of the two list checks and compares the handles that
// are left. A sync goes by address alone, while the bonded check also looks at link type, state
// and the listed mark.
TEST(RemoteDeviceList, ListChecksRemoveWhatTheDongleNoLongerNames) {
    struct Case {
        const char* name;
        std::vector<LEAStatusResult> reports;
        bool bonded;  // CheckBoundedDeviceStatus, else syncRemoteDeviceList
        std::vector<LEAStatusResult> list;
        std::vector<uint16_t> remaining;
    };
    // In the fourth case A (type 4, not connected) is not in the list and goes, B stays because
    // its type is 5, and C is named with type 4 and stays: 0x0102 and 0x0103 remain. In the fifth,
    // A's address comes with type 5 and type 4 comes with B's address, so neither record saves A.
    // In the sixth, state 1 keeps A although its listed mark is 0, while B with state 0 goes.
    const std::vector<Case> cases = {
        {"sync with an empty list removes all", {report(kAddrA, 1), report(kAddrB, 2)}, false, {}, {}},
        {"sync keeps the named ones by address alone",
         {report(kAddrA, 1, 1, 4), report(kAddrB, 2, 1, 5)}, false, {report(kAddrB, 0xFF, 1, 9)}, {0x0102}},
        {"bonded empty keeps the marked devices",
         {report(kAddrA, 1, 0, 4, 0), report(kAddrB, 2, 0, 5, 1)}, true, {}, {0x0102}},
        {"bonded of link type 4 only",
         {report(kAddrA, 1, 0, 4, 1), report(kAddrB, 2, 0, 5, 1), report(kAddrC, 3, 0, 4, 1)}, true,
         {report(kAddrC, 0xFF, 1, 4)}, {0x0102, 0x0103}},
        {"bonded needs address and link type",
         {report(kAddrA, 1, 0, 4, 1)}, true, {report(kAddrA, 0xFF, 1, 5), report(kAddrB, 0xFF, 1, 4)}, {}},
        {"bonded keeps a connected device the records do not name",
         {report(kAddrA, 1, 1, 4, 0), report(kAddrB, 2, 0, 4, 1)}, true, {report(kAddrC, 0xFF, 1, 4)}, {0x0101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto local = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
        for (auto r : c.reports) local->UpdateRemoteDeviceStatus(r);
        // Each report must have made its own entry first; otherwise a handle missing at the end
        // would not prove a removal.
        ASSERT_EQ(listSize(*local), c.reports.size());
        if (c.bonded)
            local->CheckBoundedDeviceStatus(c.list);
        else
            local->syncRemoteDeviceList(c.list);
        std::vector<uint16_t> handles;
        for (const auto& d : local->getRemoteDeviceList()) handles.push_back(d->mHandle);
        // The vectors are compared in order, so the devices that stay must also keep their
        // sequence.
        EXPECT_EQ(handles, c.remaining);
    }
}

TEST(RemoteDeviceList, RemoteDevicesAreFoundOnlyThroughTheirOwnLocalDevice) {
    DazaruSdkManager& m = DazaruSdkManager::getInstance();
    // The manager is one per process, so entries left by another test are dropped before the
    // handles 0x0000 and 0x0100 are expected from it.
    m.removeAll();
    auto first = std::make_shared<DazaruLocalDevice>(0x0000, nullptr);
    auto second = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
    ASSERT_EQ(m.addEntry(nullptr, first), 0x0000);
    ASSERT_EQ(m.addEntry(nullptr, second), 0x0100);
    // Both local devices hear of the same address and id. Only the high byte of the handle keeps
    // the two remote devices apart: 0x0002 and 0x0102.
    LEAStatusResult r = report(kAddrA, 2);
    first->UpdateRemoteDeviceStatus(r);
    second->UpdateRemoteDeviceStatus(r);
    EXPECT_EQ(m.getDevice(0x0002), first->getRemoteDevice(0x0002));
    EXPECT_EQ(m.getDevice(0x0102), second->getRemoteDevice(0x0102));
    // Without this the equalities above would also hold for two null pointers.
    EXPECT_NE(m.getDevice(0x0002), nullptr);
    EXPECT_NE(m.getDevice(0x0002), m.getDevice(0x0102));
    EXPECT_EQ(first->getRemoteDevice(0x0102), nullptr);
    // Two ways to miss: 0x0105 has a local device but no remote with id 5, and 0x0205 has no local
    // device at all.
    EXPECT_EQ(m.getDevice(0x0105), nullptr);
    EXPECT_EQ(m.getDevice(0x0205), nullptr);
    // A remote handle leads to the local device that owns it.
    EXPECT_EQ(m.getLocalDevice(0x0102), second);
    // After a handle change the manager finds the device under its new handle.
    r = report(kAddrA, 3);
    second->UpdateRemoteDeviceStatus(r);
    EXPECT_EQ(m.getDevice(0x0103), second->getRemoteDevice(0x0103));
    EXPECT_EQ(m.getDevice(0x0102), nullptr);
    m.removeAll();
}

// A writer updates one device while this thread uses each kind of reader. Most results are ignored
// since they depend on timing; the calls matter for the locking, and a thread sanitizer would
// report an access outside it.
TEST(RemoteDeviceList, StatusesAreReadAndWrittenUnderTheListMutex) {
    auto local = std::make_shared<DazaruLocalDevice>(0x0100, nullptr);
    LEAStatusResult r = report(kAddrA, 3);
    local->UpdateRemoteDeviceStatus(r);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            // Odd rounds send id 3 with state 1, even rounds no id with state 0, so the handle
            // stays 0x0103 throughout. The group id wraps at 256: round 299 sends 43.
            LEAStatusResult u = report(kAddrA, i % 2 ? 3 : 0xFF, static_cast<uint8_t>(i % 2), 4, 1,
                                       static_cast<uint8_t>(i));
            local->UpdateRemoteDeviceStatus(u);
        }
        done = true;
    });
    size_t reads = 0;
    // The body runs before the flag is tested, so there is at least one read even if the writer
    // has already finished.
    do {
        // The address is the one field that all the reports agree on, so a copy with other bytes
        // would be a torn one. This must stay an EXPECT: an ASSERT would return with the thread
        // still joinable, and its destructor would end the program.
        for (const auto& s : local->copyRemoteDeviceStatusList()) EXPECT_EQ(s.address, kAddrA);
        local->isRemoteDeviceActive(0x0103);
        local->QueryRemoteDeviceGroupId(kAddrA);
        LEAStatusResult out;
        local->copyRemoteDeviceStatus(0x0103, out);
        ++reads;
    } while (!done);
    writer.join();
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(listSize(*local), 1u);
}

// ---- remote devices on a connection ----

class RemoteDeviceTest : public DeviceSimFixture {
protected:
    // The id serves directly as the handle because the fixture's local device has handle 0x0000.
    std::shared_ptr<DazaruRemoteDevice> addRemote(const std::vector<uint8_t>& address, uint16_t id) {
        LEAStatusResult r = report(address, id);
        device->UpdateRemoteDeviceStatus(r);
        return device->getRemoteDevice(static_cast<uint16_t>(id));
    }

    // Whether a frame listener is registered under that name.
    bool dataListenerNamed(const std::string& name) {
        auto probe = std::make_shared<HostDataListenerAction>(0x0000, nullptr);
        // Adding fails when the name is taken, which is the answer sought. When it succeeds the
        // probe is taken out again, so asking leaves the listeners as they were.
        if (host->getDataListenerMgr().addListener(name, probe)) {
            host->getDataListenerMgr().removeListener(name);
            return false;
        }
        return true;
    }
};

TEST_F(RemoteDeviceTest, SharesTheLocalConnectionAndScheduler) {
    std::shared_ptr<DazaruRemoteDevice> remote = addRemote(kAddrA, 3);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->apiScheduler(), device->apiScheduler());
    EXPECT_EQ(remote->apiScheduleListener(), device->apiScheduleListener());
    EXPECT_EQ(remote->host(), device->host());
    EXPECT_EQ(remote->open(), 1);
    // The connection belongs to the local device, so closing a remote one must leave it open for
    // the others.
    remote->close();
    EXPECT_TRUE(host->isOpened());
    EXPECT_EQ(DazaruSdkManager::getInstance().getDevice(0x0003), remote);
}

TEST_F(RemoteDeviceTest, AHandleChangeRenamesTheTenControlsThatExist) {
    std::shared_ptr<DazaruRemoteDevice> remote = addRemote(kAddrA, 3);
    ASSERT_NE(remote, nullptr);
    struct Renamed {
        Kind kind;
        const char* className;
        bool follows;
    };
    // The first ten rows take the new handle; the last four keep the one they were made with.
    const std::vector<Renamed> controls = {
        {Kind::Fota, "DazaruFotaControl", true},         {Kind::LEAFota, "DazaruLEAFotaControl", true},
        {Kind::RelayFota, "DazaruRelayFotaControl", true}, {Kind::LEARelayFota, "DazaruLEARelayFotaControl", true},
        {Kind::CustomProgram, "DazaruCustomProgramControl", true}, {Kind::Common, "DazaruCommonControl", true},
        {Kind::Mmi, "DazaruMmiControl", true},           {Kind::Peq, "DazaruPeqControl", true},
        {Kind::Dsp, "DazaruDspControl", true},           {Kind::LEA, "DazaruLEAControl", true},
        {Kind::BtHidFota, "DazaruBtHidFotaControl", false}, {Kind::LogDump, "DazaruLogDumpControl", false},
        {Kind::RU9275, "DazaruRU9275Control", false},    {Kind::RU9275Fota, "DazaruRU9275FotaControl", false},
    };
    // Only some controls exist before the change; none is made by it.
    remote->getMmiControl();
    remote->getCommonControl();
    remote->getFotaControl();
    // This control and the next do not follow a change; they are made so that their unchanged
    // handle and tag can be checked.
    remote->getRU9275Control();
    remote->getBtHidFotaControl();
    LEAStatusResult r = report(kAddrA, 5);
    device->UpdateRemoteDeviceStatus(r);
    ASSERT_EQ(remote->mHandle, 0x0005);
    EXPECT_EQ(remote->tag(), "DazaruRemoteDevice(0x0005)");
    EXPECT_EQ(device->getRemoteDevice(0x0005), remote);
    for (const auto& c : controls) {
        SCOPED_TRACE(c.className);
        std::shared_ptr<DazaruCommonControl> control = remote->existingControl(c.kind);
        const bool made = c.kind == Kind::Mmi || c.kind == Kind::Common || c.kind == Kind::Fota ||
                          c.kind == Kind::RU9275 || c.kind == Kind::BtHidFota;
        // Looking up an existing control does not make one, so the kinds not asked for above must
        // still be null after the change.
        ASSERT_EQ(control != nullptr, made);
        if (!control) continue;
        const uint16_t expected = c.follows ? 0x0005 : 0x0003;
        const std::string tag = std::string(c.className) + (c.follows ? "(0x0005)" : "(0x0003)");
        EXPECT_EQ(control->mHandle, expected);
        EXPECT_EQ(control->mTag, tag);
        // The tag is also the name of the control's frame listener, so the registration has to
        // move with it. For a control that follows, the old name must be free again, or a stale
        // entry would stay behind.
        EXPECT_TRUE(dataListenerNamed(tag));
        if (c.follows) EXPECT_FALSE(dataListenerNamed(std::string(c.className) + "(0x0003)"));
    }
    // Controls made afterwards carry the new handle.
    EXPECT_EQ(remote->getPeqControl()->mTag, "DazaruPeqControl(0x0005)");
}

TEST_F(RemoteDeviceTest, ARemovedRemoteDeviceLeavesNoListenerAndNoOffer) {
    // Counted before the remote device exists, because the fixture's own listeners are part of the
    // totals.
    const size_t dataListeners = host->getDataListenerMgr().listenerCount();
    const size_t stateListeners = host->getStateListenerMgr().listenerCount();
    std::weak_ptr<DazaruCommonControl> gone;
    {
        // The block ends the test's own references to device and control; after it the weak
        // pointer can expire only if nothing else holds the control.
        std::shared_ptr<DazaruRemoteDevice> remote = addRemote(kAddrA, 3);
        ASSERT_NE(remote, nullptr);
        std::shared_ptr<DazaruCommonControl> control = remote->getCommonControl();
        remote->getMmiControl();
        gone = control;
        // No answer is given, so the command stays in flight and keeps the send scheduler locked
        // while its device is removed.
        control->addTask(std::make_shared<ctltest::TestTask>(0x0003, "Unanswered",
                                                             ctltest::makePackets(0x0003, 0x1001, 1)));
        ASSERT_TRUE(eventually([&] { return dev->commands().size() == 1; }));
        EXPECT_TRUE(host->getTxScheduler().isLocked());
        // Two more than before: one listener each for the common and the Mmi control.
        EXPECT_EQ(host->getDataListenerMgr().listenerCount(), dataListeners + 2);
        device->syncRemoteDeviceList({});
        EXPECT_EQ(device->getRemoteDevice(0x0003), nullptr);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(host->getDataListenerMgr().listenerCount(), dataListeners);
    EXPECT_EQ(host->getStateListenerMgr().listenerCount(), stateListeners);
    // The lock taken by the unanswered command must go with its control, or the local command
    // below would never be sent.
    EXPECT_FALSE(host->getTxScheduler().isLocked());
    EXPECT_EQ(host->getTxScheduler().currentTxData(), nullptr);
    // The late answer finds no control, and the local device's commands still go out.
    dev->answer(dev->commands()[0], 0, {});
    auto local = device->getCommonControl();
    local->addTask(std::make_shared<ctltest::TestTask>(0x0000, "Local", ctltest::makePackets(0x0000, 0x2001, 1)));
    // The records still hold the unanswered 0x1001 at index 0, so the local command is the second.
    ASSERT_TRUE(eventually([&] { return dev->commands().size() == 2; }));
    EXPECT_EQ(dev->commands()[1].cmdId(), 0x2001);
}

TEST_F(RemoteDeviceTest, RemoteRecordsWaitBehindLocalOnesAndRunOnTheRemoteControls) {
    std::shared_ptr<DazaruRemoteDevice> remote = addRemote(kAddrA, 3);
    ASSERT_NE(remote, nullptr);
    bool first = true;
    // The hook adds records while the result of the first is being delivered, so they have to
    // queue. The flag limits this to that one event; otherwise each later result would add two
    // more.
    rec.hook_ = [&](const Event& e) {
        if (e.kind != Event::Api || !first) return;
        first = false;
        remote->addApi(makeRecord(34, 0x0003, "MmiControlKey"));
        device->addApi(makeRecord(41, 0x0000, "MmiControlKey"));
    };
    device->addApi(makeRecord(18, 0x0000, "MmiControlKey"));
    // Cleared before the test ends, since the hook refers to local variables.
    rec.hook_ = nullptr;
    const std::vector<Event> ev = apiEvents(rec);
    // The shared scheduler takes records in the order they were added, whichever device they came
    // from: 18, then the remote device's 34, then 41.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].message, refusal("GET_FIND_MY_BUDS"));
    EXPECT_EQ(ev[1].message, refusal("GET_SOUND_MAX_VOLUME"));
    EXPECT_EQ(ev[2].message, refusal("GET_ADAPTIVE_ANC_STATUS"));

    // A routed record of the remote device runs on its own control, made with its handle.
    remote->addApi(makeRecord(9, 0x0003, "MmiControlKey"));
    // Id 9 is served by the Mmi control, unlike 18, 34 and 41, so this record makes the control on
    // the remote device and leaves the local device without one.
    ASSERT_NE(remote->existingControl(Kind::Mmi), nullptr);
    EXPECT_EQ(remote->existingControl(Kind::Mmi)->mHandle, 0x0003);
    EXPECT_EQ(device->existingControl(Kind::Mmi), nullptr);
    EXPECT_EQ(remote->existingControl(Kind::Peq), nullptr);
    device->clearApi("MmiControlKey");
}

TEST_F(RemoteDeviceTest, ARecordOfARemoteDeviceThatLeftTheListEndsThroughTheLocalCallback) {
    std::shared_ptr<DazaruRemoteDevice> remote = addRemote(kAddrA, 3);
    ASSERT_NE(remote, nullptr);
    // A callback of its own tells the two ways of delivery apart: the counter moves only if the
    // result goes through the remote device.
    remote->mApiResultCallback = &remoteApiResult;
    gRemoteCallbacks = 0;
    bool first = true;
    rec.hook_ = [&](const Event& e) {
        if (e.kind != Event::Api || !first) return;
        first = false;
        // The order matters: the remote record is queued first, its device then leaves the list
        // before the record's turn comes, and a local record follows to show that the queue moves
        // on.
        remote->getBatteryInfo();
        device->syncRemoteDeviceList({});
        device->addApi(makeRecord(41, 0x0000, "MmiControlKey"));
    };
    device->addApi(makeRecord(18, 0x0000, "MmiControlKey"));
    rec.hook_ = nullptr;
    const std::vector<Event> ev = apiEvents(rec);
    ASSERT_EQ(ev.size(), 3u);
    // The orphaned record is not dropped silently; it ends as a refusal with type -1 and status 4
    // in its place in the queue.
    EXPECT_EQ(ev[1].type, -1);
    EXPECT_EQ(ev[1].status, 4);
    EXPECT_EQ(ev[1].message, refusal("GET_BATTERY_INFO"));
    EXPECT_EQ(ev[2].message, refusal("GET_ADAPTIVE_ANC_STATUS"));
    EXPECT_EQ(gRemoteCallbacks.load(), 0);
    // The test still holds the device object, yet the refused record must not have made a control
    // on it.
    EXPECT_EQ(remote->existingControl(Kind::Mmi), nullptr);
}

}  // namespace
}  // namespace devtest
