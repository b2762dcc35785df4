#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/lea_status_result.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(LeaRecordsTest, NewRecordHoldsItsDefaults) {
    const LEAStatusResult r;
    EXPECT_EQ(r.address, Bytes(7, 0x00));
    EXPECT_EQ(r.remote_handle_id, 0x0080);
    EXPECT_EQ(r.group_id, 0x00);
    EXPECT_EQ(r.group_extra, 0xFF);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.link_type, 0);
    EXPECT_EQ(r.channel, 0xFF);
    EXPECT_EQ(r.listed, 0);
    EXPECT_EQ(Bytes(r.name, r.name + sizeof r.name), Bytes(64, 0x00));
    EXPECT_TRUE(r.mData.empty());
}

LEAStatusResult filledRecord() {
    LEAStatusResult r;
    r.address = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    r.remote_handle_id = 0x0105;
    r.group_id = 0x10;
    r.group_extra = 0x20;
    r.state = 1;
    r.link_type = 3;
    r.channel = 2;
    std::memset(r.name, 'N', sizeof r.name);  // a full block: no terminator
    r.listed = 1;
    r.mData = {0xEE};
    return r;
}

void expectFilled(const LEAStatusResult& r) {
    EXPECT_EQ(r.address, (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(r.remote_handle_id, 0x0105);
    EXPECT_EQ(r.group_id, 0x10);
    EXPECT_EQ(r.group_extra, 0x20);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.link_type, 3);
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(Bytes(r.name, r.name + sizeof r.name), Bytes(64, 'N'));
    EXPECT_EQ(r.listed, 1);
    EXPECT_EQ(r.mData, Bytes{0xEE});
}

TEST(LeaRecordsTest, CopiesAreDeepAndKeepAFullNameBlock) {
    LEAStatusResult original = filledRecord();
    LEAStatusResult copy(original);
    expectFilled(copy);
    LEAStatusResult assigned;
    assigned = original;
    expectFilled(assigned);
    // The copies own their bytes.
    original.address[0] = 0x00;
    original.mData.clear();
    original.name[63] = 0;
    expectFilled(copy);
    expectFilled(assigned);
}

TEST(LeaRecordsTest, MovesTakeTheByteVectors) {
    LEAStatusResult source = filledRecord();
    LEAStatusResult target;
    target = std::move(source);
    expectFilled(target);
    EXPECT_TRUE(source.address.empty());  // NOLINT(bugprone-use-after-move): moved, not copied
    EXPECT_TRUE(source.mData.empty());    // NOLINT(bugprone-use-after-move)
}

TEST(LeaRecordsTest, ListResultsAreToldApartByClass) {
    std::shared_ptr<VoveBaseResult> connected = std::make_shared<LEAConnectedListResult>();
    std::shared_ptr<VoveBaseResult> paired = std::make_shared<LEAPairedListResult>();
    // Empty lists are still results of their class.
    ASSERT_TRUE(std::dynamic_pointer_cast<LEAConnectedListResult>(connected));
    EXPECT_FALSE(std::dynamic_pointer_cast<LEAPairedListResult>(connected));
    ASSERT_TRUE(std::dynamic_pointer_cast<LEAPairedListResult>(paired));
    EXPECT_FALSE(std::dynamic_pointer_cast<LEAConnectedListResult>(paired));
    EXPECT_TRUE(std::dynamic_pointer_cast<LEAConnectedListResult>(connected)->mList.empty());
}

}  // namespace
