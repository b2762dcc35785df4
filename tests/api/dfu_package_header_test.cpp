/*
 * Checks how a package header block is decoded into a DfuBinPackageHeader. PackageBuilder lays out
 * the raw bytes, including length words and counts that contradict the data. readFile sends them
 * through a temporary file and readDfuBinPackageHeader, while parseBlock gives a heap copy
 * straight to dfu_package::parseHeaderBlock. Both begin with a header filled with the sentinel
 * byte, so a test can tell a field the parser set, even to zero, from one it left alone.
 */
#include "api/dfu_package_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace {

// Must differ from zero and from the values the tests store, or a written field would pass for an
// untouched one.
constexpr uint8_t kSentinel = 0xAA;

// Lays out a package header: head bytes, then records from offset 256.
class PackageBuilder {
public:
    // Bytes that no test writes stay zero, so they read as records of type 0 and length 0.
    PackageBuilder() : bytes_(dfu_package::kHeaderBlockSize, 0) {}

    // Copies to offset 0 without a terminating zero and leaves the write position alone. The text
    // must fit in the block, as the copy is not bounded here.
    PackageBuilder& head(const std::string& text) {
        std::memcpy(bytes_.data(), text.data(), text.size());
        return *this;
    }
    // The position counts from the start of the block, not from the first record.
    PackageBuilder& at(size_t pos) {
        pos_ = pos;
        return *this;
    }
    // The length word is written as given, never derived from the body, so the two can disagree.
    // The position moves by 4 plus the body size, whatever the length says.
    PackageBuilder& record(uint16_t type, uint16_t length, const std::vector<uint8_t>& body = {}) {
        put16(type);
        put16(length);
        for (uint8_t b : body) put8(b);
        return *this;
    }
    PackageBuilder& text(uint16_t type, const std::string& text) {
        return record(type, static_cast<uint16_t>(text.size()), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The body is just the 4-byte count; the entries are stepped over and stay zero. Two entries
    // of 12 bytes move the position by 4 + 4 + 24 = 32.
    PackageBuilder& entryList(uint16_t type, uint16_t length, uint32_t count, size_t entrySize) {
        record(type, length, le32(count));
        pos_ += static_cast<size_t>(count) * entrySize;
        return *this;
    }
    // Any other type: skipped by its length word.
    PackageBuilder& skip(uint16_t type, uint16_t length) {
        record(type, length);
        pos_ += length;
        return *this;
    }

    // Lowest byte first: 0xCAFEBABE becomes BE BA FE CA.
    static std::vector<uint8_t> le32(uint32_t v) {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t pos() const { return pos_; }

private:
    void put8(uint8_t b) {
        // Bytes past the block are dropped but still counted, so a record may hang over the end:
        // one started at 4094 keeps its type and loses its length word.
        if (pos_ < bytes_.size()) bytes_[pos_] = b;
        ++pos_;
    }
    void put16(uint16_t v) {
        put8(uint8_t(v));
        put8(uint8_t(v >> 8));
    }
    std::vector<uint8_t> bytes_;
    size_t pos_ = dfu_package::kRecordsOffset;
};

class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& content) {
        // mkstemp replaces the X's in place, so the name needs a writable array and is only worth
        // copying after the call.
        char name[] = "/tmp/dz_package_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path_ = name;
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The fill covers the whole object, so any range of it can later be passed to untouched().
std::unique_ptr<DfuBinPackageHeader> sentinelHeader() {
    std::unique_ptr<DfuBinPackageHeader> h(new DfuBinPackageHeader);
    std::memset(h.get(), kSentinel, sizeof *h);
    return h;
}

// The file exists only during the call; the returned header holds the decoded result after it is
// deleted.
std::unique_ptr<DfuBinPackageHeader> readFile(const std::vector<uint8_t>& content) {
    TempFile file(content);
    auto h = sentinelHeader();
    readDfuBinPackageHeader(h.get(), file.path(), 0, "DazaruLocalDevice(0x0000)");
    return h;
}

// Heap block of exactly 4096 bytes, so AddressSanitizer sees any read past it.
std::unique_ptr<DfuBinPackageHeader> parseBlock(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[dfu_package::kHeaderBlockSize]);
    // Reads a full block from the vector, so callers must pass at least that many bytes, as
    // PackageBuilder always supplies.
    std::memcpy(block.get(), bytes.data(), dfu_package::kHeaderBlockSize);
    auto h = sentinelHeader();
    dfu_package::parseHeaderBlock(block.get(), h.get());
    return h;
}

bool untouched(const void* field, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(field);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != kSentinel) return false;
    return true;
}

// A text that fills all 64 bytes has no terminating zero, so the search for one is bounded by the
// field.
std::string text64(const char (&field)[64]) { return std::string(field, strnlen(field, sizeof field)); }

}  // namespace

TEST(DfuPackageHeader, ReadsEveryFieldOfACraftedPackage) {
    PackageBuilder b;
    b.head("DAZARU-PKG-HEAD-0123456789abcdef");  // exactly 32 bytes
    // The length words of 0x11 to 0x14 are stored but do not move the walk.
    b.record(0x0111, 0x9999, {0x07, 0x08, 0x01, 0x02, 0x03, 0x04, 0xF1, 0xF2, 0xF3, 0xF4});
    // The length word 0x1234 is 4660, more than the whole block. The later records can only be
    // found if the walk steps by count times entry size, here 2 * 12.
    b.entryList(0x12, 0x1234, 2, 12);
    // The body is 16 text bytes, 8 data bytes and a 4-byte value, 28 in all, or 32 with type and
    // length.
    std::vector<uint8_t> body13;
    for (char c : std::string("FW-1.2.3-release")) body13.push_back(uint8_t(c));  // 16 bytes
    for (uint8_t i = 0; i < 8; ++i) body13.push_back(uint8_t(0xB0 + i));
    for (uint8_t v : PackageBuilder::le32(0xCAFEBABE)) body13.push_back(v);
    b.record(0x13, 0x0000, body13);
    b.entryList(0x14, 0x4321, 3, 32);
    // Nine bytes from offset 438 put the next record at the odd offset 447, so the parser cannot
    // count on aligned words.
    b.skip(0x30, 5);
    b.text(0x20, "Vove audio firmware");
    b.text(0x21, "earbuds pair");

    auto h = readFile(b.bytes());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->head), 32), "DAZARU-PKG-HEAD-0123456789abcdef");

    // The record is picked as 0x11 despite its high type byte, and the type is stored whole. Unary
    // plus gives EXPECT_EQ, which binds by reference, a temporary copy of the field, and makes
    // byte fields print as numbers.
    EXPECT_EQ(+h->record11.type, 0x0111);
    EXPECT_EQ(+h->record11.length, 0x9999);
    EXPECT_EQ(+h->record11.byte0, 0x07);
    EXPECT_EQ(+h->record11.byte1, 0x08);
    EXPECT_EQ(+h->record11.value0, 0x04030201u);
    EXPECT_EQ(+h->record11.value1, 0xF4F3F2F1u);

    EXPECT_EQ(+h->record12.type, 0x12);
    EXPECT_EQ(+h->record12.length, 0x1234);
    EXPECT_EQ(+h->record12.count, 2u);

    EXPECT_EQ(+h->record13.type, 0x13);
    EXPECT_EQ(+h->record13.length, 0);
    EXPECT_EQ(std::string(h->record13.text, 16), "FW-1.2.3-release");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h->record13.data[i], 0xB0 + i);
    EXPECT_EQ(+h->record13.value, 0xCAFEBABEu);

    EXPECT_EQ(+h->record14.type, 0x14);
    EXPECT_EQ(+h->record14.length, 0x4321);
    EXPECT_EQ(+h->record14.count, 3u);

    // Even a package with every known record type leaves this field as it was.
    EXPECT_EQ(+h->unused, kSentinel);
    EXPECT_EQ(text64(h->text20), "Vove audio firmware");
    EXPECT_EQ(text64(h->text21), "earbuds pair");
    // The text field is cleared before the copy.
    EXPECT_EQ(h->text21[63], 0);
}

TEST(DfuPackageHeader, ShortFileReadsAsZeroFilled) {
    PackageBuilder b;
    b.head("HEAD");
    b.record(0x20, 10, {'A', 'B', 'C'});  // the file ends inside the text
    // Cuts the file at the write position: 256 + 4 + 3 = 263 bytes.
    std::vector<uint8_t> bytes(b.bytes().begin(), b.bytes().begin() + b.pos());

    auto h = readFile(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h->head), 4), "HEAD");
    for (int i = 4; i < 32; ++i) EXPECT_EQ(h->head[i], 0) << i;
    // The record announces ten bytes and the file holds three; the other seven come from the zero
    // fill.
    EXPECT_EQ(std::string(h->text20, 10), std::string("ABC\0\0\0\0\0\0\0", 10));
    // Beyond the file only zero records follow: nothing else is written.
    EXPECT_TRUE(untouched(&h->record11, sizeof h->record11));
    EXPECT_TRUE(untouched(h->text21, sizeof h->text21));
}

TEST(DfuPackageHeader, MissingOrEmptyFileZeroesOnlyTheHead) {
    {
        LogCapture log(0);
        auto h = sentinelHeader();
        readDfuBinPackageHeader(h.get(), "/nonexistent/dir/pkg.bin", 0, "DazaruLocalDevice(0x0000)");
        for (uint8_t b : h->head) EXPECT_EQ(b, 0);
        // One check spans everything after the head, which works only while record11 directly
        // follows head in the struct.
        EXPECT_TRUE(untouched(&h->record11, sizeof *h - sizeof h->head));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].first, 0);
        EXPECT_EQ(log.lines()[0].second,
                  "tag = DazaruLocalDevice(0x0000), warning = /nonexistent/dir/pkg.bin open fail.");
    }
    {
        LogCapture log(0);
        auto h = readFile({});
        for (uint8_t b : h->head) EXPECT_EQ(b, 0);
        EXPECT_TRUE(untouched(&h->record11, sizeof *h - sizeof h->head));
        // An empty file still opens, so unlike the missing one it logs no warning.
        EXPECT_TRUE(log.lines().empty());
    }
    readDfuBinPackageHeader(nullptr, "/nonexistent", 0, "tag");  // no record: nothing happens
}

TEST(DfuPackageHeader, ZeroTypeAndLengthStepByFour) {
    PackageBuilder b;
    // Neither an end marker nor a step of another size: only 4-byte steps reach byte 268.
    b.at(256 + 3 * 4).text(0x20, "after three empty records");
    auto h = readFile(b.bytes());
    EXPECT_EQ(text64(h->text20), "after three empty records");
}

TEST(DfuPackageHeader, RepeatedTypesKeepTheLaterRecord) {
    PackageBuilder b;
    // The ten body bytes are byte0, byte1 and two little-endian 32-bit values, here all 1.
    b.record(0x11, 0, {1, 1, 1, 0, 0, 0, 1, 0, 0, 0});
    b.text(0x20, "a rather long first text");
    b.entryList(0x12, 0, 1, 12);
    b.record(0x11, 0, {2, 2, 2, 0, 0, 0, 2, 0, 0, 0});
    b.text(0x20, "short");
    // A count of 0 must still replace the earlier 1; it is not treated as an absent record.
    b.entryList(0x12, 0, 0, 12);
    auto h = readFile(b.bytes());
    EXPECT_EQ(+h->record11.byte0, 2);
    EXPECT_EQ(+h->record11.value0, 2u);
    EXPECT_EQ(+h->record12.count, 0u);
    // No remnant of the first text.
    EXPECT_EQ(std::string(h->text20, 64), std::string("short") + std::string(59, '\0'));
}

TEST(DfuPackageHeader, LongTextsAreCutToTheirField) {
    const std::string exact(64, 'E');
    const std::string longer = std::string(64, 'L') + std::string(36, 'x');
    PackageBuilder b;
    // Only 64 of the 100 bytes are stored, but the walk must step over all of them. Stepping by 64
    // would read the leftover x's as type and length 0x7878, which does not fit the block and
    // would end the walk before 0x11.
    b.text(0x20, exact).text(0x21, longer);
    b.record(0x11, 0, {9, 9, 0, 0, 0, 0, 0, 0, 0, 0});  // found after the 100-byte text
    auto h = parseBlock(b.bytes());
    EXPECT_EQ(std::string(h->text20, 64), exact);  // no terminating zero
    EXPECT_EQ(std::string(h->text21, 64), std::string(64, 'L'));
    EXPECT_EQ(+h->record11.byte0, 9);
}

// A record that does not fit in the block ends the walk; what was filled before it stays,
// nothing is read past the block nor written past the record.
TEST(DfuPackageHeader, HostileHeadersStayInsideBlockAndRecord) {
    struct Case {
        const char* name;
        void (*build)(PackageBuilder&);
    };
    // 0x08000000 entries of 32 bytes make exactly 2^32, which is 0 in 32 bits, so a wrapped
    // product would look like an empty list. The 4000-byte text would start at 268 and end at
    // 4268, beyond 4096.
    const Case cases[] = {
        {"entry count 0xFFFFFFFF in 0x12",
         [](PackageBuilder& b) { b.record(0x12, 0, PackageBuilder::le32(0xFFFFFFFF)); }},
        {"entry count 0xFFFFFFFF in 0x14",
         [](PackageBuilder& b) { b.record(0x14, 0, PackageBuilder::le32(0xFFFFFFFF)); }},
        {"entry count wrapping 32 bits in 0x14",
         [](PackageBuilder& b) { b.record(0x14, 0, PackageBuilder::le32(0x08000000)); }},
        {"text length 4000", [](PackageBuilder& b) { b.record(0x21, 4000, {'Z'}); }},
        {"unknown type with length 0xFFFF", [](PackageBuilder& b) { b.record(0x55, 0xFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder b;
        b.text(0x20, "kept");
        c.build(b);
        // Directly follows the bytes the case wrote, which is where a wrapped step of 0 would
        // land; finding this text would show that the walk went on.
        b.text(0x21, "after");
        auto h = parseBlock(b.bytes());
        EXPECT_EQ(text64(h->text20), "kept");
        // The count itself was readable, yet nothing of a record that does not fit may be stored.
        EXPECT_TRUE(untouched(&h->record12, sizeof h->record12));
        EXPECT_TRUE(untouched(&h->record14, sizeof h->record14));
        EXPECT_TRUE(untouched(h->text21, sizeof h->text21));
    }
}

TEST(DfuPackageHeader, RecordsAtTheEndOfTheBlock) {
    struct Case {
        size_t start;
        uint16_t type;
        std::vector<uint8_t> body;
        bool read;
    };
    const Case cases[] = {
        {4090, 0x11, {1, 2, 3, 4, 5, 6}, false},       // needs 14 bytes, 6 left
        {4090, 0x13, {1, 2}, false},                   // needs 32
        {4092, 0x12, {}, false},                       // count itself lies past the block
        {4094, 0x20, {}, false},                       // not even a type and length
        {4090, 0x20, {'o', 'k'}, true},                // ends exactly at 4096
        {4082, 0x11, {7, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},  // likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        PackageBuilder b;
        // One unknown record fills the gap up to the start offset; its own type and length take 4
        // bytes. For 4090 its length is 3830.
        b.skip(0x30, static_cast<uint16_t>(c.start - 256 - 4));
        ASSERT_EQ(b.pos(), c.start);
        // Only the text type is measured by its length word, so the others can pass 0.
        b.record(c.type, static_cast<uint16_t>(c.type == 0x20 ? 2 : 0), c.body);
        auto h = parseBlock(b.bytes());
        if (c.type == 0x20) {
            EXPECT_EQ(c.read, text64(h->text20) == "ok");
            if (!c.read) {
                EXPECT_TRUE(untouched(h->text20, sizeof h->text20));
            }
        } else if (c.type == 0x11) {
            // 7 is the first body byte of the readable case alone; the cut-off case starts with 1
            // and the sentinel is 0xAA.
            EXPECT_EQ(c.read, h->record11.byte0 == 7);
            if (!c.read) {
                EXPECT_TRUE(untouched(&h->record11, sizeof h->record11));
            }
        } else {
            // Neither 0x12 nor 0x13 has a readable case here, so everything after the head must
            // keep the sentinel.
            EXPECT_TRUE(untouched(&h->record11, sizeof *h - sizeof h->head));
        }
    }
}
