// A keyboard/mouse device whose chip has its firmware-update side, and an image file named for
// the handle whose areas fit the chip; helpers to wait for and count the update's records.
#pragma once
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DazaruHidCoreLib.h"
#include "keyboard_mouse/fota/chip_image.h"
#include "keyboard_mouse/fota/ru9275_fota_control.h"
#include "tests/keyboard_mouse/chip_image_builder.h"
#include "tests/keyboard_mouse/kbm_fixture.h"
#include "tests/keyboard_mouse/temp_file.h"
#include "tests/sim/kbm_chip_update_sim.h"

namespace kbmtest {

constexpr int kStatusReboot = 5;

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ChipUpdateControlTest : public KbmFixture {
protected:
    explicit ChipUpdateControlTest(double clockFactor = 1.0) : KbmFixture(clockFactor) {}
    void SetUp() override {
        KbmFixture::SetUp();
        update = std::make_unique<sim::ChipUpdateSim>(*chip);
        useImage(ChipImageSpec());
        fotaControl = device->getRU9275FotaControl();
    }
    void TearDown() override {
        fotaControl.reset();
        // The library's threads end in the fixture's tear-down; the chip's update side goes after.
        KbmFixture::TearDown();
        update.reset();
        file.reset();
    }
    // The image the host names (edit changes its bytes first), and a chip running area 1 whose
    // area starts match it.
    void useImage(const ChipImageSpec& s, bool bootloaderImage = false,
                  const std::function<void(ChipImage&)>& edit = nullptr) {
        spec = s;
        spec.bootloader = bootloaderImage;
        image = std::make_unique<ChipImage>(spec);
        if (edit) edit(*image);
        file = std::make_unique<TempFile>(image->bytes());
        update->change([&](sim::ChipUpdateSim::State& st) {
            st.activeArea = 1;
            st.area1 = {0x11, s.area1Flash - 0x200000, 0, text("1.0.3"), text("KM-CAT-1")};
            st.area2 = {0x22, s.area2Flash - 0x200000, 0, text("2.0.0"), text("KM-CAT-2")};
        });
        SetDfuDeviceFilepathEx(kHandle, file->path().c_str());
    }
    bool waitRecord(int type, int status, const std::string& message = "", int realMs = 10000) {
        const bool got = rec.waitFor(
            [&](const std::vector<Event>& ev) {
                for (const Event& e : ev)
                    if (e.kind == Event::Api && e.type == type && e.status == status &&
                        (message.empty() || e.message == message))
                        return true;
                return false;
            },
            realMs);
        // What came instead, and the last log lines, for the fault to be found.
        if (!got) {
            for (const Event& e : rec.events())
                std::cout << "record " << e.type << "/" << e.status << " " << e.message << std::endl;
            const auto lines = log->lines();
            for (size_t i = lines.size() > 300 ? lines.size() - 300 : 0; i < lines.size(); ++i)
                std::cout << "log " << lines[i].first << " " << lines[i].second << std::endl;
        }
        return got;
    }
    bool waitIdle() {
        return ctltest::eventually([&] { return !fotaControl->getCurrentTask() && fotaControl->queuedTaskCount() == 0; });
    }
    size_t framesOf(uint16_t cmdId) const {
        size_t n = 0;
        for (const sim::SimFrame& f : dev->commands())
            if (f.cmdId() == cmdId) ++n;
        return n;
    }
    std::vector<std::string> progress() const {
        std::vector<std::string> out;
        for (const Event& e : records())
            if (e.type == 10000) out.push_back(e.message);
        return out;
    }
    size_t countOf(int type, int status) const {
        size_t n = 0;
        for (const Event& e : records())
            if (e.type == type && e.status == status) ++n;
        return n;
    }
    // Runs a whole update up to its "APP_INTEGRITY_CHECK_SUCCESS".
    void runUpdate() {
        StartDataTransferEx(kHandle);
        ASSERT_TRUE(waitRecord(10011, kStatusReboot, "APP_INTEGRITY_CHECK_SUCCESS"));
        ASSERT_TRUE(waitIdle());
    }

    ChipImageSpec spec;
    std::unique_ptr<ChipImage> image;
    std::unique_ptr<TempFile> file;
    std::unique_ptr<sim::ChipUpdateSim> update;
    std::shared_ptr<DazaruRU9275FotaControl> fotaControl;
};

}  // namespace kbmtest
