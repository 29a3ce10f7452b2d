// Reply packets: header, return data, posted strings, the change packet queue and its hand-out,
// and the framing of change packets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "request_helpers.h"
#include "requests/e_change_packet.h"
#include "requests/e_reply_packet.h"

using namespace reqtest;

namespace {

class Reply7 : public E_EmptyReplyPacket {
public:
    std::uint32_t type() const override { return 7; }
    void corrupt() { _sent_state = 9; }
};

Bytes take(E_OutgoingPacket& p, std::uint32_t* result = nullptr) {
    void* buffer = nullptr;
    std::uint32_t size = 0;
    std::uint32_t n = p.send(&buffer, &size);
    if (result) *result = n;
    if (!n) return {};
    EXPECT_GE(size, n);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    return Bytes(b, b + n);
}

TEST(ReplyPacket, EmptyReplyIsTheHeaderAlone) {
    Reply7 r;
    Bytes b = take(r);
    EXPECT_EQ(b, (Writer().u32(7).u32(0).u32(0).u32(0).u32(0).u32(24).b));
    std::uint32_t n = 1;
    take(r, &n);
    EXPECT_EQ(n, 0u);
    take(r, &n);
    EXPECT_EQ(n, 0u);
}

TEST(ReplyPacket, ReturnDataIsFinishedAtTheFirstSend) {
    Reply7 r;
    r.string().write_unsigned(0xAABBCCDD);  // a field of the command
    r.set_return_data(1, "first");
    r.set_return_data(255, "X");  // the last one holds
    Bytes b = take(r);
    ASSERT_EQ(b.size(), 31u);
    EXPECT_EQ(u32(b, 4), 255u);
    EXPECT_EQ(u32(b, 12), 28u);
    EXPECT_EQ(u32(b, 20), 31u);
    EXPECT_EQ(u32(b, 24), 0xAABBCCDDu);
    EXPECT_EQ(str(b, 28), "X");

    Reply7 only;
    only.set_return_data(255, "Y");
    Bytes c = take(only);
    EXPECT_EQ(c, (Writer().u32(7).u32(255).u32(0).u32(24).u32(0).u32(27).str("Y").b));
}

TEST(ReplyPacket, PostedStringsFollowTheFieldsAndTheMessageFollowsThem) {
    Reply7 r;
    r.post_string("first");
    r.string().write_unsigned(0);
    r.post_string("second");
    r.string().write_unsigned(0);
    r.post_string("");  // empty: not recorded, the placeholder stays 0
    r.string().write_unsigned(0);
    r.post_string(static_cast<const char*>(nullptr));
    r.string().write_unsigned(0);
    EXPECT_EQ(r.posted_string_size(), 7u + 8u);
    r.set_return_data(0, "msg");
    Bytes b = take(r);
    EXPECT_EQ(u32(b, 24), 40u);
    EXPECT_EQ(u32(b, 28), 47u);
    EXPECT_EQ(u32(b, 32), 0u);
    EXPECT_EQ(u32(b, 36), 0u);
    EXPECT_EQ(str(b, 40), "first");
    EXPECT_EQ(str(b, 47), "second");
    EXPECT_EQ(u32(b, 12), 55u);
    EXPECT_EQ(str(b, 55), "msg");
    EXPECT_EQ(u32(b, 20), b.size());
    EXPECT_EQ(b.size(), 60u);
}

TEST(ReplyPacket, StickAndAppendStrings) {
    Reply7 r;
    EXPECT_EQ(r.stick_string(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(r.stick_string(EStdString()), 0u);
    EXPECT_EQ(r.stick_string("ab"), 24u);
    r.string().set_pointer(24);  // the cursor is back inside; append goes to the end
    EXPECT_EQ(r.append_string(EStdString("cd")), 28u);
    EXPECT_EQ(r.string().meaningful_length(), 32u);
    EXPECT_TRUE(r.probably_enough_room(1048576 - 33));
    EXPECT_FALSE(r.probably_enough_room(1048576 - 32));
}

TEST(ReplyPacket, AppendingNothingStillMovesToTheEnd) {
    // The cursor goes to the end of the data first, whether or not there is a text to stick,
    // so that what the writer puts next follows the data instead of overwriting it.
    struct Case {
        const char* what;
        std::function<std::uint32_t(Reply7&)> append;
    } cases[] = {
        {"null text", [](Reply7& r) { return r.append_string(static_cast<const char*>(nullptr)); }},
        {"empty counted string", [](Reply7& r) { return r.append_string(EStdString()); }},
    };
    for (const Case& c : cases) {
        Reply7 r;
        r.string().write_unsigned(0x11111111);
        r.string().write_unsigned(0x22222222);
        r.string().set_pointer(24);
        EXPECT_EQ(c.append(r), 0u) << c.what;
        EXPECT_EQ(r.string().cursor(), 32u) << c.what;
        r.string().write_unsigned(0x33333333);
        Bytes b = take(r);
        ASSERT_EQ(b.size(), 36u) << c.what;
        EXPECT_EQ(u32(b, 24), 0x11111111u) << c.what;
        EXPECT_EQ(u32(b, 32), 0x33333333u) << c.what;
    }
}

TEST(ReplyPacket, CountedStringsLongerThanTheirLengthWordAreRefused) {
    // A 16-bit length cannot say 65536 bytes: such a text is refused, never sent with its
    // length wrapped round.
    EXPECT_EQ(EStdString(std::string(65535, 'a')).length, 65535u);
    EXPECT_THROW(EStdString(std::string(65536 + 3, 'a')), OstrelProcessingException);
}

TEST(ReplyPacket, ChangePacketsOfAKindStayTogether) {
    Reply7 r;
    r.add_change_information(changePacket(2, {10}));      // Break
    r.add_change_information(changePacket(1, {20, 21}));  // Part
    r.add_change_information(changePacket(2, {11, 12, 13}));  // Break
    r.add_change_information(changePacket(12, {30}));     // Module
    r.add_change_information(changePacket(1, {22}));      // Part
    EXPECT_EQ(r.item_total(2), 4u);
    EXPECT_EQ(r.item_total(1), 3u);

    Bytes reply = take(r);
    EXPECT_EQ(u32(reply, 8), 0x80000000u | 0x40000000u | 0x00100000u);
    std::vector<std::uint32_t> kinds, totals, items, firstValues;
    for (;;) {
        std::uint32_t n = 0;
        Bytes c = take(r, &n);
        if (!n) break;
        kinds.push_back(u32(c, 4));
        EXPECT_EQ(u32(c, 8), c.size());
        totals.push_back(u32(c, 12));
        items.push_back(u32(c, 16));
        firstValues.push_back(u32(c, u32(c, 16) > 1 ? u32(c, 20) : 20));
    }
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{2, 2, 1, 1, 12}));
    EXPECT_EQ(totals, (std::vector<std::uint32_t>{4, 4, 3, 3, 1}));
    EXPECT_EQ(items, (std::vector<std::uint32_t>{1, 3, 2, 1, 1}));
    EXPECT_EQ(firstValues, (std::vector<std::uint32_t>{10, 11, 20, 22, 30}));
    std::uint32_t n = 1;
    take(r, &n);
    EXPECT_EQ(n, 0u);
}

TEST(ReplyPacket, RemovedChangePacketsLeaveNothing) {
    Reply7 r;
    r.add_change_information(changePacket(2, {1}));
    r.remove_change_information();
    EXPECT_EQ(r.item_total(2), 0u);
    Bytes b = take(r);
    EXPECT_EQ(u32(b, 8), 0u);
    std::uint32_t n = 1;
    take(r, &n);
    EXPECT_EQ(n, 0u);
}

TEST(ReplyPacket, CopyingIntoTheCallersBuffer) {
    Reply7 r;
    r.set_return_data(3, "hello");
    unsigned char small[10] = {};
    void* buffer = small;
    std::uint32_t size = sizeof small;
    EXPECT_EQ(r.send(&buffer, &size), 10u);
    EXPECT_EQ(buffer, small);
    EXPECT_EQ(u32(Bytes(small, small + 10), 4), 3u);
}

TEST(ReplyPacket, CopyDuplicatesTheQueue) {
    Reply7 r;
    r.add_change_information(changePacket(2, {5}));
    Reply7 copy(r);
    take(r);
    take(r);
    Bytes first = take(copy);
    EXPECT_EQ(u32(first, 8), 0x40000000u);
    std::uint32_t n = 0;
    Bytes c = take(copy, &n);
    EXPECT_EQ(u32(c, 20), 5u);
}

TEST(ReplyPacket, CorruptStateIsRefused) {
    Reply7 r;
    r.corrupt();
    void* buffer = nullptr;
    std::uint32_t size = 0;
    EXPECT_THROW(r.send(&buffer, &size), OstrelProcessingException);
}

TEST(ChangePacket, Framing) {
    // One item: no offset table.
    auto one = std::make_unique<TestChangePacket>(1, 3);
    one->add_item(0x11, "name");
    one->fixup_header(7);
    Bytes a = take(*one);
    EXPECT_EQ(a.size(), 20u + 8u + 6u);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(u32(a, 4), 3u);
    EXPECT_EQ(u32(a, 8), a.size());
    EXPECT_EQ(u32(a, 12), 7u);
    EXPECT_EQ(u32(a, 16), 1u);
    EXPECT_EQ(u32(a, 20), 0x11u);
    EXPECT_EQ(u32(a, 24), 28u);
    EXPECT_EQ(str(a, 28), "name");

    // Three items: a 12-byte table at 20, the first item at 32.
    auto three = std::make_unique<TestChangePacket>(3, 4);
    three->add_item(1, "");
    three->add_item(2);
    three->add_item(3, "x");
    three->fixup_header(3);
    Bytes b = take(*three);
    EXPECT_EQ(u32(b, 20), 32u);
    EXPECT_EQ(u32(b, 24), 40u);
    EXPECT_EQ(u32(b, 28), 48u);
    EXPECT_EQ(u32(b, 32), 1u);
    EXPECT_EQ(u32(b, 36), 0u);  // empty text: no reference, nothing in the string area
    EXPECT_EQ(u32(b, 52), 56u);
    EXPECT_EQ(str(b, 56), "x");
    EXPECT_EQ(b.size(), 59u);

    // No items: the header alone, and no item fits.
    auto none = std::make_unique<TestChangePacket>(0, 10);
    EXPECT_TRUE(none->full());
    EXPECT_THROW(none->add_item(1), OstrelProcessingException);
    none->fixup_header(0);
    EXPECT_EQ(take(*none).size(), 20u);
}

TEST(ChangePacket, FillingRules) {
    TestChangePacket p(2, 1);
    p.add_item(1);
    EXPECT_FALSE(p.full());
    EXPECT_EQ(p.changed_items(), 1u);
    EXPECT_THROW(p.fixup_header(1), OstrelProcessingException);
    p.add_item(2);
    EXPECT_TRUE(p.full());
    EXPECT_THROW(p.add_item(3), OstrelProcessingException);
    EXPECT_EQ(E_ChangePacket::kind_bit(1), 0x80000000u);
    EXPECT_EQ(E_ChangePacket::kind_bit(8), 0x01000000u);
    EXPECT_EQ(E_ChangePacket::kind_bit(12), 0x00100000u);
}

}  // namespace
