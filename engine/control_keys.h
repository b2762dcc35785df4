// The controls a device keeps and the key each one is kept under. A control's key is also the
// locker key of the API records it serves: the scheduler ends a record only for that key.
#pragma once
#include <cstddef>

// In the order of the device's control slots.
enum class ControlKind {
    Fota,
    LEAFota,
    RelayFota,
    LEARelayFota,
    CustomProgram,
    BtHidFota,
    Common,
    Mmi,
    Peq,
    Dsp,
    LEA,
    LogDump,
    RU9275,
    RU9275Fota,
};
constexpr size_t kControlKindCount = 14;

namespace control_keys_detail {
struct KindKey {
    ControlKind kind;
    const char* key;
};
// clang-format off
constexpr KindKey kKeys[kControlKindCount] = {
    {ControlKind::Fota,          "FotaControlKey"},
    {ControlKind::LEAFota,       "LEAFotaControl"},
    {ControlKind::RelayFota,     "RelayFotaControlKey"},
    {ControlKind::LEARelayFota,  "LEARelayFotaControlKey"},
    {ControlKind::CustomProgram, "CustomProgramControlKey"},
    {ControlKind::BtHidFota,     "FotaBtHidControlKey"},
    {ControlKind::Common,        "CommonControlKey"},
    {ControlKind::Mmi,           "MmiControlKey"},
    {ControlKind::Peq,           "PeqControlKey"},
    {ControlKind::Dsp,           "DspControlKey"},
    {ControlKind::LEA,           "LEAControlKey"},
    {ControlKind::LogDump,       "LogDumpControlKey"},
    {ControlKind::RU9275,        "YO8922UepqmekIkj"},
    {ControlKind::RU9275Fota,    "NF4036DpdgWpmsytnTgf"},
};
// clang-format on
constexpr bool inKindOrder() {
    for (size_t i = 0; i < kControlKindCount; ++i)
        if (static_cast<size_t>(kKeys[i].kind) != i) return false;
    return true;
}
static_assert(inKindOrder(), "one key per control kind, in kind order");
}  // namespace control_keys_detail

constexpr const char* controlKey(ControlKind kind) {
    return control_keys_detail::kKeys[static_cast<size_t>(kind)].key;
}
