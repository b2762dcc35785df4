// The device's firmware-update entry points: which update control each target code and
// connection mode reaches, observed through the controls' log lines and fields; and the commit
// question that a lost connection asks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "api/dfu_package_header.h"
#include "custom/custom_program_control.h"
#include "engine/fota_data.h"
#include "fota/bt_hid_fota_control.h"
#include "fota/fota_control.h"
#include "fota/fota_settings.h"
#include "fota/lea_fota_control.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "relay_fota/relay_fota_control.h"
#include "tests/api/device_test_support.h"
#include "tests/support/log_capture.h"

namespace devtest {
namespace {

using Kind = DazaruBaseDevice::ControlKind;

void onUpdate(int, int, const char*) {}

const Kind kUpdateKinds[] = {Kind::Fota, Kind::LEAFota, Kind::RelayFota, Kind::LEARelayFota, Kind::BtHidFota,
                             Kind::RU9275Fota};

const char* className(Kind kind) {
    switch (kind) {
    case Kind::Fota: return "DazaruFotaControl";
    case Kind::LEAFota: return "DazaruLEAFotaControl";
    case Kind::RelayFota: return "DazaruRelayFotaControl";
    case Kind::LEARelayFota: return "DazaruLEARelayFotaControl";
    case Kind::BtHidFota: return "DazaruBtHidFotaControl";
    case Kind::RU9275Fota: return "DazaruRU9275FotaControl";
    default: return "?";
    }
}

std::string tagOf(Kind kind) { return std::string(className(kind)) + "(0x0000)"; }

// The ping flag of the controls that have one.
std::atomic<bool>* pingFlag(const std::shared_ptr<DazaruCommonControl>& c) {
    if (auto* f = dynamic_cast<DazaruFotaControl*>(c.get())) return &f->mPingTimerFlag;
    if (auto* r = dynamic_cast<DazaruRelayFotaControl*>(c.get())) return &r->mPingTimerFlag;
    return nullptr;
}

class FotaDispatchTest : public DeviceSimFixture {
protected:
    void makeAllControls() {
        device->getFotaControl();
        device->getLEAFotaControl();
        device->getRelayFotaControl();
        device->getLEARelayFotaControl();
        device->getBtHidFotaControl();
        device->getRU9275FotaControl();
        device->getCustomProgramControl();
    }

    // Puts every control back as made, so one case cannot pass on another's traces.
    void resetControls() {
        for (Kind kind : {Kind::Fota, Kind::LEAFota, Kind::RelayFota, Kind::LEARelayFota, Kind::BtHidFota,
                          Kind::RU9275Fota, Kind::CustomProgram}) {
            std::shared_ptr<DazaruCommonControl> c = device->existingControl(kind);
            if (!c) continue;
            c->mUpdateResultCallback = nullptr;
            c->setCommitFlag(false);
            if (std::atomic<bool>* flag = pingFlag(c)) *flag = true;
            if (auto* chip = dynamic_cast<DazaruRU9275FotaControl*>(c.get())) chip->mIsUserCancel = 0;
        }
    }
};

struct Route {
    int target;
    bool reached;
    Kind control;    // not over LE Audio
    Kind leControl;  // over LE Audio
    bool fullSet;    // callback, ping flag, clear and commit flag reach the control too
    bool custom;     // the callback also reaches the custom-program control
};

TEST_F(FotaDispatchTest, EachTargetAndConnectionModeReachesItsControlAndOperation) {
    const std::vector<Route> routes = {
        {0, true, Kind::Fota, Kind::LEAFota, true, false},
        {1, true, Kind::Fota, Kind::LEAFota, true, false},
        {2, false, {}, {}, false, false},
        {3, false, {}, {}, false, false},
        {4, true, Kind::RelayFota, Kind::LEARelayFota, true, true},
        {5, true, Kind::RelayFota, Kind::LEARelayFota, true, true},
        {6, true, Kind::RelayFota, Kind::LEARelayFota, true, true},
        {7, true, Kind::BtHidFota, Kind::BtHidFota, true, false},
        {8, false, {}, {}, false, false},
        {9, true, Kind::LEAFota, Kind::LEAFota, false, false},
        {10, true, Kind::RU9275Fota, Kind::RU9275Fota, false, false},
        {11, true, Kind::RU9275Fota, Kind::RU9275Fota, false, false},
        {12, true, Kind::RU9275Fota, Kind::RU9275Fota, false, false},
        {13, false, {}, {}, false, false},
        {128, false, {}, {}, false, false},
        {255, false, {}, {}, false, false},
    };
    LogCapture log(0);
    for (const Route& r : routes) {
        for (int mode : {0, 1, 2, 3, 4, 5}) {
            const bool overLe = mode == 1 || mode == 4;
            SCOPED_TRACE("target " + std::to_string(r.target) + ", connection mode " + std::to_string(mode));
            // Controls made by earlier cases must not answer for this one.
            makeAllControls();
            resetControls();
            device->mTarget = static_cast<uint8_t>(r.target);
            device->mConnectionMode = mode;
            log.clear();

            device->requestDFUInfo();
            device->setUpdateResultCallback(&onUpdate);
            device->setPingTimerFlag(0);
            FotaSettings settings;
            settings.mAgentFilepath = "image.bin";
            device->startDataTransfer(settings);
            device->applyNewFirmware(37);
            device->CancelDfu();
            device->clearResource();

            const Kind selected = overLe ? r.leControl : r.control;
            const std::string tag = r.reached ? tagOf(selected) : "none";
            // Every line of an update control is the selected control's.
            for (const auto& line : log.lines()) {
                if (line.second.find("FotaControl(0x") != std::string::npos) {
                    EXPECT_NE(line.second.find(tag), std::string::npos) << line.second;
                }
            }

            const std::string deviceTag = device->tag();
            const std::string doNothing =
                "tag = " + deviceTag + ", CancelDfu do_nothing, mTarget=" + std::to_string(r.target);
            if (!r.reached) {
                EXPECT_EQ(log.count(doNothing), 1u);
                for (const auto& line : log.lines()) {
                    if (line.second == doNothing) {
                        EXPECT_EQ(line.first, 1);
                    }
                }
                for (const auto& line : log.lines())
                    EXPECT_EQ(line.second.find("Control(0x"), std::string::npos) << line.second;
            } else {
                EXPECT_EQ(log.count("do_nothing"), 0u);
                // The single-device and earbud-pair controls queue their version task; the others
                // log the query.
                const bool single = selected == Kind::Fota || selected == Kind::LEAFota || selected == Kind::BtHidFota ||
                                    selected == Kind::RelayFota || selected == Kind::LEARelayFota;
                const std::string query =
                    single ? "tag = " + tag + ", step = addTask: READ_FW_VERSION" : tag + "queryFwVersion-begin";
                EXPECT_EQ(log.count(query), 1u);
                EXPECT_EQ(log.count(tag + "startDataTransfer-begin"), 1u);
                EXPECT_EQ(log.count(tag + "startDataTransfer-end"), 1u);
                EXPECT_EQ(log.count(tag + "startCommitProcess: batteryThrd=37"), 1u);
                EXPECT_EQ(log.count(tag + "User Cancelled"), 1u);
                // The cancel comes during the commit: refused, it clears nothing.
                EXPECT_EQ(log.count(tag + "clearResource()"), r.fullSet ? 1u : 0u);
                const bool chip = selected == Kind::RU9275Fota;
                EXPECT_EQ(log.count(tag + "cancelFota()"), chip || single ? 1u : 0u);
                if (chip) {
                    auto c = std::static_pointer_cast<DazaruRU9275FotaControl>(device->existingControl(selected));
                    EXPECT_EQ(c->mIsUserCancel.load(), 1);
                }
            }

            // The callback and the ping flag land on the selected control only.
            for (Kind kind : kUpdateKinds) {
                std::shared_ptr<DazaruCommonControl> c = device->existingControl(kind);
                ASSERT_TRUE(c);
                const bool mine = r.reached && r.fullSet && kind == selected;
                EXPECT_EQ(c->mUpdateResultCallback.load(), mine ? &onUpdate : nullptr) << className(kind);
                if (std::atomic<bool>* flag = pingFlag(c)) {
                    EXPECT_EQ(flag->load(), !mine) << className(kind);
                }
            }
            EXPECT_EQ(device->existingControl(Kind::CustomProgram)->mUpdateResultCallback.load(),
                      r.custom ? &onUpdate : nullptr);

            // The commit question: every other control committing does not count.
            if (r.reached) device->existingControl(selected)->setCommitFlag(false);  // the commit above set it
            for (Kind kind : kUpdateKinds)
                if (!r.reached || kind != selected) device->existingControl(kind)->setCommitFlag(true);
            EXPECT_FALSE(device->isDoingCommit());
            if (r.reached) {
                device->existingControl(selected)->setCommitFlag(true);
                EXPECT_EQ(device->isDoingCommit(), r.fullSet);
            }
        }
    }
}

TEST_F(FotaDispatchTest, UnservedTargetsMakeNoControl) {
    LogCapture log(0);
    for (int target : {2, 3, 8, 13, 255}) {
        device->mTarget = static_cast<uint8_t>(target);
        device->requestDFUInfo();
        device->setUpdateResultCallback(&onUpdate);
        device->setPingTimerFlag(0);
        device->startDataTransfer(FotaSettings{});
        device->applyNewFirmware(50);
        device->CancelDfu();
        device->clearResource();
        EXPECT_FALSE(device->isDoingCommit());
    }
    for (Kind kind : kUpdateKinds) EXPECT_FALSE(device->existingControl(kind)) << className(kind);
    EXPECT_FALSE(device->existingControl(Kind::CustomProgram));
    EXPECT_EQ(log.count("step = create"), 0u);
}

TEST_F(FotaDispatchTest, TheConnectionModeAtTheCallSelectsTheVariant) {
    LogCapture log(0);
    device->mTarget = 1;
    device->mConnectionMode = 0;
    device->requestDFUInfo();
    device->mConnectionMode = 4;
    device->requestDFUInfo();
    device->mConnectionMode = 3;
    device->requestDFUInfo();
    EXPECT_EQ(log.count("tag = " + tagOf(Kind::Fota) + ", step = addTask: READ_FW_VERSION"), 2u);
    EXPECT_EQ(log.count("tag = " + tagOf(Kind::LEAFota) + ", step = addTask: READ_FW_VERSION"), 1u);
}

TEST_F(FotaDispatchTest, PingFlagFollowsTheValueGiven) {
    device->mTarget = 5;
    device->setPingTimerFlag(0);
    EXPECT_FALSE(device->getRelayFotaControl()->mPingTimerFlag);
    device->setPingTimerFlag(2);
    EXPECT_TRUE(device->getRelayFotaControl()->mPingTimerFlag);
}

TEST_F(FotaDispatchTest, TheCommitQuestionMakesNoControl) {
    // Asked by the lost-connection path, also while the device closes: making the BT-HID
    // control there would leave one without a host, which close does not destroy.
    device->mTarget = 7;
    device->getCommonControl();
    EXPECT_FALSE(device->isDoingCommit());
    EXPECT_FALSE(device->existingControl(Kind::BtHidFota));
    device->close();
    EXPECT_FALSE(device->existingControl(Kind::BtHidFota));
}

TEST_F(FotaDispatchTest, PackageHeaderOfAMissingFileWarnsUnderTheDeviceTag) {
    LogCapture log(0);
    DfuBinPackageHeader header;
    std::memset(&header, 0xAB, sizeof header);
    const std::string path = "no-such-dir/no-such-package.bin";
    device->readDfuBinPackageHeader(&header, path);
    const std::string warning = "tag = " + device->tag() + ", warning = " + path + " open fail.";
    ASSERT_EQ(log.count(warning), 1u);
    for (const auto& line : log.lines()) {
        if (line.second == warning) {
            EXPECT_EQ(line.first, 0);
        }
    }
    for (uint8_t b : header.head) EXPECT_EQ(b, 0);
}

// A lost connection reports DEVICE_NOT_CONNECTED unless the control that the device's target
// selects is committing.
struct CommitCase {
    int target;
    int mode;
    Kind committing;
    bool reported;
};

class DisconnectDuringCommitTest : public DeviceSimFixture, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(DisconnectDuringCommitTest, RecordOnlyWithoutACommitOfTheSelectedControl) {
    const CommitCase c = GetParam();
    LogCapture log(0);
    device->mTarget = static_cast<uint8_t>(c.target);
    device->mConnectionMode = c.mode;
    device->getCommonControl();  // the control that speaks for the device when the link goes
    for (Kind kind : kUpdateKinds) {
        std::shared_ptr<DazaruCommonControl> control;
        switch (kind) {
        case Kind::Fota: control = device->getFotaControl(); break;
        case Kind::LEAFota: control = device->getLEAFotaControl(); break;
        case Kind::RelayFota: control = device->getRelayFotaControl(); break;
        case Kind::LEARelayFota: control = device->getLEARelayFotaControl(); break;
        case Kind::BtHidFota: control = device->getBtHidFotaControl(); break;
        default: control = device->getRU9275FotaControl(); break;
        }
        control->setCommitFlag(kind == c.committing);
    }
    dev->unplug();
    ASSERT_TRUE(eventually([&] { return log.contains("HostStateListenerAction(0x0000), step = onHostDisconnected"); }));
    host->closeBus();  // the receive thread has ended: whatever it reports is in
    const size_t records = Recorder::count(rec.events(), Event::Api, -1, 8);
    if (c.reported) {
        EXPECT_GE(records, 1u);
        EXPECT_TRUE(log.contains("is_commit is false"));
    } else {
        EXPECT_EQ(records, 0u);
        EXPECT_FALSE(log.contains("is_commit is false"));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, DisconnectDuringCommitTest,
                         ::testing::Values(CommitCase{0, 0, Kind::Fota, false},
                                           CommitCase{0, 1, Kind::Fota, true},
                                           CommitCase{1, 1, Kind::LEAFota, false},
                                           CommitCase{5, 4, Kind::LEARelayFota, false},
                                           CommitCase{6, 0, Kind::LEARelayFota, true},
                                           CommitCase{7, 0, Kind::BtHidFota, false},
                                           CommitCase{9, 0, Kind::LEAFota, true},
                                           CommitCase{11, 0, Kind::RU9275Fota, true}));

}  // namespace
}  // namespace devtest

namespace devtest {
namespace {

// The firmware-update action exports reach the entry points of the device the handle names
// (or, without a handle, of the device of the older start-up's ids).
struct ActionCase {
    const char* what;
    std::function<void()> call;
    const char* line;  // after the selected control's tag
};

TEST_F(FotaDispatchTest, ActionExportsReachTheEntryPoints) {
    LogCapture log(0);
    device->mTarget = 0;
    SetBatteryLevelEx(0x0000, 40);
    DazaruSdkManager::getInstance().oldApiVid = kVid;
    DazaruSdkManager::getInstance().oldApiPid = kPid;
    const std::vector<ActionCase> cases = {
        {"RequestDFUInfoEx", [] { RequestDFUInfoEx(0x0000); }, ", step = addTask: READ_FW_VERSION"},
        {"requestDFUInfo", [] { requestDFUInfo(); }, ", step = addTask: READ_FW_VERSION"},
        {"StartDataTransferEx", [] { StartDataTransferEx(0x0000); }, "startDataTransfer-begin"},
        {"startDataTransfer", [] { startDataTransfer(); }, "startDataTransfer-begin"},
        {"ApplyNewFirmwareEx", [] { ApplyNewFirmwareEx(0x0000, 37); }, "startCommitProcess: batteryThrd=37"},
        {"applyNewFirmware", [] { applyNewFirmware(-2); }, "startCommitProcess: batteryThrd=-2"},
        {"StopDataTransferEx", [] { StopDataTransferEx(0x0000); }, "User Cancelled"},
        {"StopDataTransfer", [] { StopDataTransfer(); }, "User Cancelled"},
    };
    const std::string tag = tagOf(Kind::Fota);
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.call();
        EXPECT_EQ(log.count(tag + c.line), 1u);
    }

    // The older mode export writes the record of the older ids' device.
    setDfuMode(0);
    EXPECT_EQ(FotaDataMap::getInstance().getFotaData(0x0000)->mFotaMode, 0u);
    EXPECT_TRUE(FotaDataMap::getInstance().getFotaData(0x0000)->mIsDfuModeSet);
    FotaDataMap::getInstance().getFotaData(0x0000)->mFotaMode = 1;

    SetPingTimerFlagEx(0x0000, 0x100);  // the low 8 bits: 0
    EXPECT_FALSE(device->getFotaControl()->mPingTimerFlag);
    setPingTimerFlag(1);
    EXPECT_TRUE(device->getFotaControl()->mPingTimerFlag);

    // A target without an update control only logs the cancel, at level 1.
    device->mTarget = 3;
    log.clear();
    StopDataTransferEx(0x0000);
    const std::string doNothing = "tag = " + device->tag() + ", CancelDfu do_nothing, mTarget=3";
    ASSERT_EQ(log.count(doNothing), 1u);
    for (const auto& line : log.lines())
        if (line.second == doNothing) EXPECT_EQ(line.first, 1);

    // A handle that names no device reaches nothing.
    device->mTarget = 0;
    log.clear();
    SetBatteryLevelEx(0x0500, 40);
    RequestDFUInfoEx(0x0500);
    StartDataTransferEx(0x0500);
    ApplyNewFirmwareEx(0x0500, 37);
    StopDataTransferEx(0x0500);
    SetPingTimerFlagEx(0x0500, 0);
    EXPECT_EQ(log.count("Control(0x"), 0u);
    EXPECT_TRUE(device->getFotaControl()->mPingTimerFlag);
    DazaruSdkManager::getInstance().oldApiVid = 0;
    DazaruSdkManager::getInstance().oldApiPid = 0;
}

}  // namespace
}  // namespace devtest
