// The device's firmware-update entry points: a firmware update does not run through the API
// scheduler, each entry point hands the call straight to the update control of the target.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "api/base_device.h"
#include "api/dfu_package_header.h"
#include "custom/custom_program_control.h"
#include "engine/common_control.h"
#include "fota/bt_hid_fota_control.h"
#include "fota/fota_control.h"
#include "fota/fota_settings.h"
#include "fota/lea_fota_control.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "libLinker/common/log_sink_registry.h"
#include "relay_fota/lea_relay_fota_control.h"
#include "relay_fota/relay_fota_control.h"

namespace {

// The entry points, as bits of the set that a target serves.
enum FotaEntry : uint8_t {
    kQuery = 1u << 0,
    kCallback = 1u << 1,
    kPingFlag = 1u << 2,
    kStart = 1u << 3,
    kCommit = 1u << 4,
    kCancel = 1u << 5,
    kCommitFlag = 1u << 6,
    kClear = 1u << 7,
};

constexpr uint8_t kEveryEntry = 0xFF;
// Targets whose control takes no callback, ping flag or clear, and is never asked for a commit.
constexpr uint8_t kTransferEntries = kQuery | kStart | kCommit | kCancel;

// The update operations of one family of update controls.
struct FotaOps {
    void (*query)(DazaruCommonControl&);
    void (*start)(DazaruCommonControl&, FotaSettings);
    void (*commit)(DazaruCommonControl&, int32_t);
    void (*cancel)(DazaruCommonControl&);
    void (*pingFlag)(DazaruCommonControl&, bool);
};

// The single-device and the earbud-pair controls share the shape of their operations.
template <class Control>
struct UpdateControlOps {
    static void query(DazaruCommonControl& c) { static_cast<Control&>(c).queryFwVersion(); }
    static void start(DazaruCommonControl& c, FotaSettings s) { static_cast<Control&>(c).startDataTransfer(std::move(s)); }
    static void commit(DazaruCommonControl& c, int32_t thrd) { static_cast<Control&>(c).startCommitProcess(thrd); }
    static void cancel(DazaruCommonControl& c) { static_cast<Control&>(c).userCancel(); }
    static void pingFlag(DazaruCommonControl& c, bool on) { static_cast<Control&>(c).mPingTimerFlag = on; }
    static constexpr FotaOps ops{&query, &start, &commit, &cancel, &pingFlag};
};

// The chip control has no user cancel of its own: the device raises its flag and cancels.
struct ChipOps {
    static DazaruRU9275FotaControl& of(DazaruCommonControl& c) { return static_cast<DazaruRU9275FotaControl&>(c); }
    static void query(DazaruCommonControl& c) { of(c).queryFwVersion(); }
    static void start(DazaruCommonControl& c, FotaSettings s) { of(c).startDataTransfer(std::move(s)); }
    static void commit(DazaruCommonControl& c, int32_t thrd) { of(c).startCommitProcess(thrd); }
    static void cancel(DazaruCommonControl& c) {
        DazaruRU9275FotaControl& chip = of(c);
        chip.mIsUserCancel = 1;
        LogSinkRegistry::logStep(chip.mHandle, chip.mTag, "User Cancelled");
        chip.cancelFota();
    }
    static constexpr FotaOps ops{&query, &start, &commit, &cancel, nullptr};
};

using ControlKind = DazaruBaseDevice::ControlKind;

// Through the device's getter, which makes the control on first use.
std::shared_ptr<DazaruCommonControl> fetch(DazaruBaseDevice& device, ControlKind kind) {
    switch (kind) {
    case ControlKind::Fota: return device.getFotaControl();
    case ControlKind::LEAFota: return device.getLEAFotaControl();
    case ControlKind::RelayFota: return device.getRelayFotaControl();
    case ControlKind::LEARelayFota: return device.getLEARelayFotaControl();
    case ControlKind::BtHidFota: return device.getBtHidFotaControl();
    case ControlKind::RU9275Fota: return device.getRU9275FotaControl();
    default: return nullptr;
    }
}

struct FotaRoute {
    ControlKind control;      // the device reached otherwise
    ControlKind leControl;    // the device reached over LE Audio
    const FotaOps* ops;       // none: the target has no update control
    uint8_t entries;          // the entry points that reach the control
    bool alsoCustomProgram;   // the update-result callback goes to the custom-program control too
};

constexpr FotaRoute kNoRoute{ControlKind::Fota, ControlKind::Fota, nullptr, 0, false};
constexpr const FotaOps* kSingle = &UpdateControlOps<DazaruFotaControl>::ops;
constexpr const FotaOps* kPair = &UpdateControlOps<DazaruRelayFotaControl>::ops;
constexpr const FotaOps* kChip = &ChipOps::ops;

// Indexed by the target device code.
const std::array<FotaRoute, 13> kFotaRoutes = {{
    /* 0 */ {ControlKind::Fota, ControlKind::LEAFota, kSingle, kEveryEntry, false},
    /* 1 */ {ControlKind::Fota, ControlKind::LEAFota, kSingle, kEveryEntry, false},
    /* 2 */ kNoRoute,
    /* 3 */ kNoRoute,
    /* 4 */ {ControlKind::RelayFota, ControlKind::LEARelayFota, kPair, kEveryEntry, true},
    /* 5 */ {ControlKind::RelayFota, ControlKind::LEARelayFota, kPair, kEveryEntry, true},
    /* 6 */ {ControlKind::RelayFota, ControlKind::LEARelayFota, kPair, kEveryEntry, true},
    /* 7 */ {ControlKind::BtHidFota, ControlKind::BtHidFota, kSingle, kEveryEntry, false},
    /* 8 */ kNoRoute,
    /* 9 */ {ControlKind::LEAFota, ControlKind::LEAFota, kSingle, kTransferEntries, false},
    /* 10 */ {ControlKind::RU9275Fota, ControlKind::RU9275Fota, kChip, kTransferEntries, false},
    /* 11 */ {ControlKind::RU9275Fota, ControlKind::RU9275Fota, kChip, kTransferEntries, false},
    /* 12 */ {ControlKind::RU9275Fota, ControlKind::RU9275Fota, kChip, kTransferEntries, false},
}};

// The route of the device's target when it serves the entry point, else none.
const FotaRoute* routeFor(const DazaruBaseDevice& device, FotaEntry entry) {
    const uint8_t target = device.mTarget;
    if (target >= kFotaRoutes.size()) return nullptr;
    const FotaRoute& route = kFotaRoutes[target];
    if (!route.ops || (route.entries & entry) == 0) return nullptr;
    return &route;
}

// The kind of control the route selects by the connection mode at this moment.
ControlKind kindFor(const DazaruBaseDevice& device, const FotaRoute& route) {
    const int32_t mode = device.mConnectionMode;
    return mode == 1 || mode == 4 ? route.leControl : route.control;
}

struct SelectedControl {
    const FotaRoute* route = nullptr;
    std::shared_ptr<DazaruCommonControl> control;
    explicit operator bool() const { return control != nullptr; }
};

// The control that the device's target and connection mode select for the entry point; none
// when the target does not serve it. Fetching it makes it on first use.
SelectedControl selectControl(DazaruBaseDevice& device, FotaEntry entry) {
    const FotaRoute* route = routeFor(device, entry);
    if (!route) return {};
    return {route, fetch(device, kindFor(device, *route))};
}

}  // namespace

void DazaruBaseDevice::requestDFUInfo() {
    if (SelectedControl s = selectControl(*this, kQuery)) s.route->ops->query(*s.control);
}

void DazaruBaseDevice::setUpdateResultCallback(UpdateResultCallback callback) {
    SelectedControl s = selectControl(*this, kCallback);
    if (!s) return;
    s.control->mUpdateResultCallback = callback;
    if (s.route->alsoCustomProgram) {
        if (std::shared_ptr<DazaruCustomProgramControl> custom = getCustomProgramControl())
            custom->mUpdateResultCallback = callback;
    }
}

void DazaruBaseDevice::setPingTimerFlag(uint8_t flag) {
    SelectedControl s = selectControl(*this, kPingFlag);
    if (s && s.route->ops->pingFlag) s.route->ops->pingFlag(*s.control, flag != 0);
}

void DazaruBaseDevice::startDataTransfer(FotaSettings settings) {
    if (SelectedControl s = selectControl(*this, kStart)) s.route->ops->start(*s.control, std::move(settings));
}

void DazaruBaseDevice::applyNewFirmware(int32_t batteryThrd) {
    if (SelectedControl s = selectControl(*this, kCommit)) s.route->ops->commit(*s.control, batteryThrd);
}

void DazaruBaseDevice::CancelDfu() {
    if (SelectedControl s = selectControl(*this, kCancel)) {
        s.route->ops->cancel(*s.control);
        return;
    }
    log(", CancelDfu do_nothing, mTarget=" + std::to_string(static_cast<unsigned>(mTarget.load())), 1);
}

void DazaruBaseDevice::clearResource() {
    if (SelectedControl s = selectControl(*this, kClear)) s.control->clearResource();
}

bool DazaruBaseDevice::isDoingCommit() {
    // Asked on the receive thread and while the device closes: a control not made yet is not
    // committing, and making one there would leave it without a host.
    const FotaRoute* route = routeFor(*this, kCommitFlag);
    if (!route) return false;
    std::shared_ptr<DazaruCommonControl> control = existingControl(kindFor(*this, *route));
    return control && control->isDoingCommit();
}

void DazaruBaseDevice::readDfuBinPackageHeader(DfuBinPackageHeader* header, const std::string& path) {
    ::readDfuBinPackageHeader(header, path, mHandle, tag());
}
