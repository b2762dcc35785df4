#include "examples/sim/simulated_kbm_chip.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sim/earbud_pair_sim.h"
#include "tests/sim/kbm_chip_sim.h"
#include "tests/sim/sim_device.h"

namespace {

struct PluggedChip {
    std::shared_ptr<sim::SimDevice> device;
    std::unique_ptr<sim::EarbudPairSim> pair;
    std::unique_ptr<sim::KbmChipSim> chip;
};

std::mutex gMutex;
std::vector<PluggedChip> gChips;  // answered until the process ends

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void putText(std::vector<uint8_t>& b, size_t at, const std::string& t) { std::memcpy(b.data() + at, t.data(), t.size()); }

}  // namespace

void dz_sim_plug_kbm_chip(uint16_t vid, uint16_t pid) {
    PluggedChip plugged;
    plugged.device = sim::SimDevice::create(vid, pid);
    plugged.pair = std::make_unique<sim::EarbudPairSim>(plugged.device);
    plugged.chip = std::make_unique<sim::KbmChipSim>(*plugged.pair);
    plugged.chip->setData(0x30C5, {0x03, 0x82, 0x20, 0x03});  // DPI stages as the chip lays them out
    plugged.chip->setData(0x30CF, {0x01, 0x5A});              // charging, 90 %
    sim::plug(plugged.device);
    std::lock_guard<std::mutex> lock(gMutex);
    gChips.push_back(std::move(plugged));
}

int dz_sim_write_chip_image(const char* path) {
    constexpr uint32_t kArea1 = 0x3000;
    constexpr uint32_t kAreaSize = 0x8000;
    std::vector<uint8_t> image(0x20000, 0);
    put32(image, 0x25E7, 0x200000 + kArea1);
    put32(image, 0x25F0, 0x200000 + kArea1 + kAreaSize);
    for (uint32_t area : {kArea1, kArea1 + kAreaSize}) {
        put32(image, area, kAreaSize);
        putText(image, area + 0x34, "1.2.0");
        putText(image, area + 0x44, "SIM-KEYBOARD-MOUSE");
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 1 : 0;
}
