// The EQ commands one by one: the payload each builds from PeqData, and what each answer does
// (taken or not, and its effect on PeqData), on the simulated headset's handle 0x0100.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/peq_packets.h"
#include "engine/codes.h"
#include "tests/audio/eq_sim_fixture.h"

namespace {

using namespace eqtest;

// What a packet may change of PeqData; equal snapshots: nothing changed.
struct PeqSnapshot {
    std::vector<Bytes> bytes;
    int32_t running;
    size_t groups;
    size_t records;
    bool operator==(const PeqSnapshot& o) const {
        return bytes == o.bytes && running == o.running && groups == o.groups && records == o.records;
    }
};

PeqSnapshot snapshot(const PeqData& d) {
    PeqSnapshot s;
    for (PeqBytesField f : {PeqBytesField::GroupBaseKey, PeqBytesField::CoefBytes, PeqBytesField::UiDataBytes,
                            PeqBytesField::UiExtDataBytes, PeqBytesField::CoefNvKey, PeqBytesField::UiNvKey,
                            PeqBytesField::UiExtNvKey, PeqBytesField::SubsetData, PeqBytesField::AudioPathRecord})
        s.bytes.push_back(d.getBytes(f));
    s.running = d.getRunningGroupIndex();
    s.groups = d.getSubsetList().size();
    s.records = d.getAllEqSettings().size();
    return s;
}

// Answers as the device sends them on route 0.
Bytes answer(uint16_t cmdId, const Bytes& payload) {
    Bytes f{0x00};
    const Bytes inner = sim::frame::vove(0x05, 0x5B, cmdId, payload);
    f.insert(f.end(), inner.begin(), inner.end());
    return f;
}
Bytes nvReadAnswer(uint16_t key, uint16_t statedLength, const Bytes& data, uint8_t status = 0) {
    Bytes p{status, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(statedLength),
            static_cast<uint8_t>(statedLength >> 8)};
    p.insert(p.end(), data.begin(), data.end());
    return answer(0x0A0C, p);
}
Bytes nvWriteAnswer(uint16_t key, uint8_t status = 0) {
    return answer(0x0A0D, {status, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)});
}

template <class Cmd>
std::shared_ptr<BaseVovePacket> built(std::shared_ptr<Cmd> cmd) {
    std::vector<uint8_t> out;
    cmd->genPacket(out);
    return cmd;
}
template <class Cmd>
std::function<std::shared_ptr<BaseVovePacket>()> make(std::function<void(Cmd&)> set = nullptr) {
    return [set] {
        auto cmd = std::make_shared<Cmd>(kHandle);
        if (set) set(*cmd);
        return built(cmd);
    };
}

Bytes uiRecord185() {
    std::vector<sim::eq::Band> bands(10, sim::eq::Band{0, 0, 0, 0, 0});
    bands[0] = {1, 100000, -350, 50000, 200};
    bands[4] = {1, 200000, 600, 100000, 200};
    bands[9] = {1, 800000, 120, 400000, 200};
    return sim::eq::uiData(bands);
}

struct PacketCase {
    const char* name;
    std::function<void(PeqData&, DazaruBaseDevice&)> setup;
    std::function<std::shared_ptr<BaseVovePacket>()> make;
    Bytes frame;  // as built, routing byte first
    Bytes answer;
    bool taken;
    int32_t resultCode;   // after the answer; -1: not looked at
    const char* logLine;  // a line the answer logs, or nullptr
    // The effect on PeqData; nullptr: none at all.
    std::function<void(const BaseVovePacket&, const PeqData&)> check;
};

using EqPacketsTest = EqSimFixture;

TEST_F(EqPacketsTest, EachCommandBuildsItsPayloadAndTakesOnlyItsAnswer) {
    const auto stage = [](PeqBytesField field, Bytes bytes) {
        return [field, bytes](PeqData& d, DazaruBaseDevice&) { d.setBytes(field, bytes); };
    };
    const auto chip = [](int32_t code) { return [code](PeqData&, DazaruBaseDevice& d) { d.mChipCode = code; }; };
    // Three presets, then custom slot 2 (category 103), on base 0xF260.
    const auto subsetWith103 = [](PeqData& d, DazaruBaseDevice&) {
        d.init();
        d.setSubsetData(sim::eq::subsetList({0xF240, 0xF241, 0xF27E}));
        d.rebuildSubsetList();
        d.setRunningGroupIndex(3);
    };
    const Bytes data20(20, 0x11);

    const std::vector<PacketCase> cases = {
        // The audio-path read: key by chip code, the value as the record.
        {"audio path, chip 100", chip(100), make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         nvReadAnswer(0xF233, 6, {0x01, 0x00, 0x01, 0x00, 0x10, 0xF2}), true, ResultCode::ResponseTimeout, nullptr,
         [](const BaseVovePacket& p, const PeqData&) {
             ASSERT_EQ(p.mResults.size(), 1u);
             EXPECT_EQ(p.mResults[0]->mData, (Bytes{0x01, 0x00, 0x01, 0x00, 0x10, 0xF2}));
         }},
        {"audio path, chip unset", chip(-1), make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         nvReadAnswer(0xF233, 0, {}), true, -1, nullptr,
         [](const BaseVovePacket& p, const PeqData&) { EXPECT_TRUE(p.mResults.empty()); }},
        {"audio path, chip 101", chip(101), make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xE401),
         nvReadAnswer(0xE401, 0, {}), true, -1, nullptr,
         [](const BaseVovePacket& p, const PeqData&) { EXPECT_TRUE(p.mResults.empty()); }},
        {"audio path, another key", nullptr, make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         nvReadAnswer(0xE401, 0, {}), false, -1, "ReadAudioPathCmd(0x0100)check nv id fail!", nullptr},
        {"audio path, length past the data", nullptr, make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         nvReadAnswer(0xF233, 200, data20), false, ResultCode::UnexpectedResponseVoveLength, nullptr, nullptr},
        {"audio path, no length field", nullptr, make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         answer(0x0A0C, {0x00, 0x33, 0xF2, 0x00}), false, ResultCode::UnexpectedResponseVoveLength, nullptr, nullptr},
        {"audio path, failed status", nullptr, make<ReadAudioPathCmd>(), nvReadFrame(0x00, 0xF233),
         nvReadAnswer(0xF233, 0, {}, 0x02), false, ResultCode::ErrorStatus, nullptr, nullptr},

        // The subset read: the audio-group base key, the default list for an empty value.
        {"subset list, empty, key staged",
         [](PeqData& d, DazaruBaseDevice&) {
             d.setAudioPathData({0x34, 0xF2});
             d.setBytes(PeqBytesField::CoefNvKey, {0x7C, 0xF2});
         },
         make<ReadPeqSubsetCmd>(), nvReadFrame(0x00, 0xF234), nvReadAnswer(0xF234, 0, {}), true, -1, nullptr,
         [](const BaseVovePacket& p, const PeqData& d) {
             const Bytes list{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7C, 0xF2};
             EXPECT_EQ(d.getBytes(PeqBytesField::SubsetData), list);
             ASSERT_EQ(p.mResults.size(), 1u);
             EXPECT_EQ(p.mResults[0]->mData, list);
         }},
        {"subset list, empty, nothing staged", stage(PeqBytesField::GroupBaseKey, {0x34, 0xF2}),
         make<ReadPeqSubsetCmd>(), nvReadFrame(0x00, 0xF234), nvReadAnswer(0xF234, 0, {}), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) {
             EXPECT_EQ(d.getBytes(PeqBytesField::SubsetData), (Bytes{0x00, 0x00}));
         }},
        {"subset list, read", stage(PeqBytesField::GroupBaseKey, {0x02, 0xE4}), make<ReadPeqSubsetCmd>(),
         nvReadFrame(0x00, 0xE402), nvReadAnswer(0xE402, 8, sim::eq::subsetList({0xE42C})), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) {
             EXPECT_EQ(d.getBytes(PeqBytesField::SubsetData), sim::eq::subsetList({0xE42C}));
         }},
        {"subset list, another key", stage(PeqBytesField::GroupBaseKey, {0x02, 0xE4}), make<ReadPeqSubsetCmd>(),
         nvReadFrame(0x00, 0xE402), nvReadAnswer(0xF234, 0, {}), false, -1,
         "ReadPeqSubsetCmd(0x0100)check nv id fail!", nullptr},
        {"subset list, length past the data", stage(PeqBytesField::GroupBaseKey, {0x34, 0xF2}),
         make<ReadPeqSubsetCmd>(), nvReadFrame(0x00, 0xF234), nvReadAnswer(0xF234, 200, data20), false,
         ResultCode::UnexpectedResponseVoveLength, nullptr, nullptr},
        {"subset list, no key read yet", nullptr, make<ReadPeqSubsetCmd>(),
         {0x00, 0x05, 0x5A, 0x04, 0x00, 0x0C, 0x0A, 0xE8, 0x03}, nvReadAnswer(0xF234, 0, {}), false, -1,
         "ReadPeqSubsetCmd(0x0100)check nv id fail!", nullptr},

        // The UI-data read: stored under the category's sequence number.
        {"UI data of category 103", subsetWith103,
         make<LoadPeqUiDataCmd>([](LoadPeqUiDataCmd& c) { c.mNvKey = 0xEF02; }), nvReadFrame(0x00, 0xEF02),
         nvReadAnswer(0xEF02, 185, uiRecord185()), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) {
             const std::optional<EqSettingRecord> r = d.findEqSetting(3);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->categoryId, 103);
             EXPECT_EQ(r->running, 1);
             EXPECT_EQ(r->params.index, 3u);
             EXPECT_EQ(r->params.bandCount, 3.0f);
             ASSERT_EQ(r->params.bands.size(), 3u);
             EXPECT_EQ(r->params.bands[0].frequency, 1000.0f);
             EXPECT_EQ(r->params.bands[0].gain, -3.5f);
             EXPECT_EQ(r->params.bands[2].frequency, 8000.0f);
             EXPECT_EQ(d.getAllEqSettings().size(), 1u);
         }},
        {"UI data with a partial band", subsetWith103,
         make<LoadPeqUiDataCmd>([](LoadPeqUiDataCmd& c) { c.mNvKey = 0xEF02; }), nvReadFrame(0x00, 0xEF02),
         [] {
             Bytes data = uiRecord185();
             data.resize(5 + 18 + 10);  // the first band whole, the second cut
             return nvReadAnswer(0xEF02, 185, data);
         }(),
         true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) {
             const std::optional<EqSettingRecord> r = d.findEqSetting(3);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->params.bands.size(), 1u);
         }},
        {"UI data of a category not in the list",
         [](PeqData& d, DazaruBaseDevice&) {
             d.init();
             d.setSubsetData(sim::eq::subsetList({0xF240}));
             d.rebuildSubsetList();
         },
         make<LoadPeqUiDataCmd>([](LoadPeqUiDataCmd& c) { c.mNvKey = 0xEF02; }), nvReadFrame(0x00, 0xEF02),
         nvReadAnswer(0xEF02, 185, uiRecord185()), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) {
             EXPECT_FALSE(d.findEqSetting(-1));
             EXPECT_TRUE(d.getAllEqSettings().empty());
         }},
        {"UI data, short answer", subsetWith103,
         make<LoadPeqUiDataCmd>([](LoadPeqUiDataCmd& c) { c.mNvKey = 0xEF02; }), nvReadFrame(0x00, 0xEF02),
         nvReadAnswer(0xEF02, 185, Bytes(12, 0)), false, ResultCode::UnexpectedResponseVoveLength, nullptr, nullptr},

        // The group index.
        {"group index read", nullptr, make<GetPeqGrpIdxCmd>([](GetPeqGrpIdxCmd& c) { c.mModuleId = 0x000B; }),
         groupIndexReadFrame(0x00, 0x000B), answer(0x0901, {0x0B, 0x00, 0x00, 0x03}), true, -1, nullptr,
         [](const BaseVovePacket& p, const PeqData& d) {
             EXPECT_EQ(d.getRunningGroupIndex(), 3);
             ASSERT_EQ(p.mResults.size(), 1u);
             EXPECT_EQ(p.mResults[0]->mData, Bytes{0x03});
         }},
        {"group index read, another module", nullptr,
         make<GetPeqGrpIdxCmd>([](GetPeqGrpIdxCmd& c) { c.mModuleId = 0x000B; }), groupIndexReadFrame(0x00, 0x000B),
         answer(0x0901, {0x00, 0x00, 0x00, 0x03}), false, -1, "GetPeqGrpIdxCmd(0x0100)check module id fail!", nullptr},
        {"group index read, failed status", nullptr,
         make<GetPeqGrpIdxCmd>([](GetPeqGrpIdxCmd& c) { c.mModuleId = 0x000B; }), groupIndexReadFrame(0x00, 0x000B),
         answer(0x0901, {0x0B, 0x00, 0x01, 0x03}), false, ResultCode::ErrorStatus, nullptr, nullptr},
        {"group index read, no index", nullptr,
         make<GetPeqGrpIdxCmd>([](GetPeqGrpIdxCmd& c) { c.mModuleId = 0x000B; }), groupIndexReadFrame(0x00, 0x000B),
         answer(0x0901, {0x0B, 0x00, 0x00}), false, ResultCode::UnexpectedResponseVoveLength, nullptr, nullptr},
        {"group index write", nullptr,
         make<SetPeqGrpIdxCmd>([](SetPeqGrpIdxCmd& c) {
             c.mModuleId = 0x000B;
             c.mGroupIndex = 2;
         }),
         commandFrame(0x00, 0x0900, {0x0B, 0x00, 0x02}), answer(0x0900, {0x0B, 0x00, 0x00}), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData& d) { EXPECT_EQ(d.getRunningGroupIndex(), 2); }},
        {"group index write, index above a byte", nullptr,
         make<SetPeqGrpIdxCmd>([](SetPeqGrpIdxCmd& c) { c.mGroupIndex = 0x1FF; }),
         commandFrame(0x00, 0x0900, {0x00, 0x00, 0xFF}), answer(0x0900, {0x0B, 0x00, 0x00}), false, -1,
         "SetPeqGrpIdxCmd(0x0100)check module id fail!", nullptr},

        // The save's other commands.
        {"host audio status", stage(PeqBytesField::CoefNvKey, {0x7C, 0xF2}), make<SavePeqHostAudioStatusCmd>(),
         commandFrame(0x00, 0x09FD, {0x00, 0x7C, 0xF2}), answer(0x09FD, {0x00}), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData&) {}},
        {"host audio status, nothing staged", nullptr, make<SavePeqHostAudioStatusCmd>(),
         commandFrame(0x00, 0x09FD, {0x00}), answer(0x09FD, {0x04}), false, ResultCode::ErrorStatus, nullptr, nullptr},
        {"reclaim of the UI data", stage(PeqBytesField::UiDataBytes, Bytes(185, 0x5A)), make<ReclaimPeqNvKeyCmd>(),
         commandFrame(0x00, 0x0A03, {0xB9, 0x00}), answer(0x0A03, {0x05}), true, -1,
         "tag = ReclaimPeqNvKeyCmd(0x0100), variable = reclaimSize 185",
         [](const BaseVovePacket&, const PeqData&) {}},
        {"reclaim of the subset list", stage(PeqBytesField::SubsetData, Bytes(14, 0)),
         make<ReclaimPeqNvKeyCmd>([](ReclaimPeqNvKeyCmd& c) { c.mReclaimKind = 1; }),
         commandFrame(0x00, 0x0A03, {0x0E, 0x00}), answer(0x0A03, {0x00}), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData&) {}},
        {"reclaim of an unknown kind", stage(PeqBytesField::UiDataBytes, Bytes(185, 0x5A)),
         make<ReclaimPeqNvKeyCmd>([](ReclaimPeqNvKeyCmd& c) { c.mReclaimKind = 5; }),
         commandFrame(0x00, 0x0A03, {0x00, 0x00}), answer(0x0A03, {}), false, ResultCode::UnexpectedResponseVoveLength,
         nullptr, [](const BaseVovePacket&, const PeqData&) {}},
        {"real-time update", nullptr,
         make<RealTimeUpdatePeqCmd>([](RealTimeUpdatePeqCmd& c) {
             c.mLeadByte = 0x10;
             c.mCoefBytes = {0x01, 0x00, 0x00, 0x00, 0xAA};
         }),
         commandFrame(0x00, 0x0E03, {0x10, 0x01, 0x00, 0x00, 0x00, 0xAA}), answer(0x0E03, {0x00}), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData&) {}},
        {"UI data save, answer not key-checked",
         [](PeqData& d, DazaruBaseDevice&) {
             d.setBytes(PeqBytesField::UiNvKey, {0x00, 0xEF});
             d.setBytes(PeqBytesField::UiDataBytes, {0x01, 0x02});
         },
         make<SavePeqUiDataCmd>(), commandFrame(0x00, 0x0A0D, {0x00, 0xEF, 0x01, 0x02}), nvWriteAnswer(0x1234), true,
         -1, nullptr, [](const BaseVovePacket&, const PeqData&) {}},
        {"extended UI data save",
         [](PeqData& d, DazaruBaseDevice&) {
             d.setBytes(PeqBytesField::UiExtNvKey, {0x10, 0xEF});
             d.setBytes(PeqBytesField::UiExtDataBytes, {0x03});
         },
         make<SavePeqUiExtDataCmd>(), commandFrame(0x00, 0x0A0D, {0x10, 0xEF, 0x03}), nvWriteAnswer(0xEF10), true, -1,
         nullptr, [](const BaseVovePacket&, const PeqData&) {}},
        {"UI data save with nothing staged", nullptr, make<SavePeqUiDataCmd>(), commandFrame(0x00, 0x0A0D, {}),
         nvWriteAnswer(0xEF00), true, -1, nullptr, nullptr},
        {"coefficient save", stage(PeqBytesField::CoefNvKey, {0x7C, 0xF2}),
         make<SavePeqCoefCmd>([](SavePeqCoefCmd& c) { c.mData = {0x09, 0x08}; }),
         commandFrame(0x00, 0x0A0D, {0x7C, 0xF2, 0x09, 0x08}), nvWriteAnswer(0xF27C), true, -1, nullptr,
         [](const BaseVovePacket&, const PeqData&) {}},
        {"coefficient save, another key", stage(PeqBytesField::CoefNvKey, {0x7C, 0xF2}),
         make<SavePeqCoefCmd>(), commandFrame(0x00, 0x0A0D, {0x7C, 0xF2}), nvWriteAnswer(0xF27D), false, -1,
         "SavePeqCoefCmd(0x0100)check nv id fail!", nullptr},
        {"subset save merges the staged key",
         [](PeqData& d, DazaruBaseDevice&) {
             d.setAudioPathData({0x34, 0xF2});
             d.setSubsetData(sim::eq::subsetList({0xF240}));
             d.setBytes(PeqBytesField::CoefNvKey, {0x7C, 0xF2});
         },
         make<UpdatePeqSubsetCmd>(),
         commandFrame(0x00, 0x0A0D, [] {
             Bytes p{0x34, 0xF2};
             const Bytes list = sim::eq::subsetList({0xF240, 0xF27C});
             p.insert(p.end(), list.begin(), list.end());
             return p;
         }()),
         nvWriteAnswer(0xF234), true, -1, "UpdatePeqSubsetCmd(0x0100)append target subset to write back",
         [](const BaseVovePacket&, const PeqData& d) {
             EXPECT_EQ(d.getBytes(PeqBytesField::SubsetData), sim::eq::subsetList({0xF240, 0xF27C}));
         }},
        {"subset save, another key", stage(PeqBytesField::GroupBaseKey, {0x34, 0xF2}), make<UpdatePeqSubsetCmd>(),
         commandFrame(0x00, 0x0A0D, {0x34, 0xF2}), nvWriteAnswer(0xF233), false, -1,
         "UpdatePeqSubsetCmd(0x0100)check nv id fail!", nullptr},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.name);
        PeqDataMap::getInstance().removeAll();
        std::shared_ptr<PeqData> data = PeqDataMap::getInstance().getPeqData(kHandle);
        device->mChipCode = 100;
        if (c.setup) c.setup(*data, *device);
        log->clear();
        const std::shared_ptr<BaseVovePacket> packet = c.make();
        EXPECT_EQ(packet->mRawPacket, c.frame);
        const PeqSnapshot before = snapshot(*data);
        EXPECT_EQ(packet->respParser(c.answer), c.taken);
        if (c.resultCode != -1) EXPECT_EQ(packet->mResultCode, c.resultCode);
        if (c.logLine) EXPECT_TRUE(log->contains(c.logLine)) << c.logLine;
        if (c.check)
            c.check(*packet, *data);
        else
            EXPECT_TRUE(snapshot(*data) == before);
    }
}

TEST_F(EqPacketsTest, CommandsAreNamedAfterTheirClassAndHandle) {
    const std::vector<std::pair<std::shared_ptr<BaseVovePacket>, const char*>> named = {
        {std::make_shared<ReadAudioPathCmd>(kHandle), "ReadAudioPathCmd(0x0100)"},
        {std::make_shared<ReadPeqSubsetCmd>(kHandle), "ReadPeqSubsetCmd(0x0100)"},
        {std::make_shared<LoadPeqUiDataCmd>(kHandle), "LoadPeqUiDataCmd(0x0100)"},
        {std::make_shared<ReclaimPeqNvKeyCmd>(kHandle), "ReclaimPeqNvKeyCmd(0x0100)"},
        {std::make_shared<SavePeqUiDataCmd>(kHandle), "SavePeqUiDataCmd(0x0100)"},
        {std::make_shared<SavePeqUiExtDataCmd>(kHandle), "SavePeqUiExtDataCmd(0x0100)"},
        {std::make_shared<SavePeqCoefCmd>(kHandle), "SavePeqCoefCmd(0x0100)"},
        {std::make_shared<UpdatePeqSubsetCmd>(kHandle), "UpdatePeqSubsetCmd(0x0100)"},
        {std::make_shared<SavePeqHostAudioStatusCmd>(kHandle), "SavePeqHostAudioStatusCmd(0x0100)"},
        {std::make_shared<RealTimeUpdatePeqCmd>(kHandle), "RealTimeUpdatePeqCmd(0x0100)"},
        {std::make_shared<GetPeqGrpIdxCmd>(kHandle), "GetPeqGrpIdxCmd(0x0100)"},
        {std::make_shared<SetPeqGrpIdxCmd>(kHandle), "SetPeqGrpIdxCmd(0x0100)"},
    };
    const uint32_t minimum[] = {11, 11, 24, 7, 9, 9, 9, 9, 7, 7, 10, 9};
    for (size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(named[i].first->mName, named[i].second);
        EXPECT_EQ(named[i].first->mMinRespLength, minimum[i]) << named[i].second;
    }
}

}  // namespace
