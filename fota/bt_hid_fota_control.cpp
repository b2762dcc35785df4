#include "fota/bt_hid_fota_control.h"

#include "engine/hex_util.h"

DazaruBtHidFotaControl::DazaruBtHidFotaControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host)
    : DazaruFotaControl(handle, listener, std::move(host), "DazaruBtHidFotaControl",
                        controlKey(ControlKind::BtHidFota)) {}

DazaruBtHidFotaControl::~DazaruBtHidFotaControl() = default;

bool DazaruBtHidFotaControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }
