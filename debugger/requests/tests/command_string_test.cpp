// Command strings: byte order, counted strings, the mark, growth to 1 MiB, bounded reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "requests/byte_reverse_variable_command_string.h"
#include "requests/e_packet.h"

namespace {

std::vector<unsigned char> bytes(const ByteReverseVariableCommandString& s) {
    return std::vector<unsigned char>(s.buffer(), s.buffer() + s.meaningful_length());
}

TEST(CommandString, IntegersAreBigEndianAndReadBack) {
    ByteReverseVariableCommandString s(QDLP_Command_String::reply);
    s.write_integer(0x01020304);
    s.write_short(static_cast<std::int16_t>(0xA0B0));
    s.write_integer(-2);
    s.write_char(0xFE);
    EXPECT_EQ(bytes(s), (std::vector<unsigned char>{1, 2, 3, 4, 0xA0, 0xB0, 0xFF, 0xFF, 0xFF,
                                                    0xFE, 0xFE}));
    s.set_pointer(0);
    EXPECT_EQ(s.read_integer(), 0x01020304);
    EXPECT_EQ(static_cast<std::uint16_t>(s.read_short()), 0xA0B0);
    EXPECT_EQ(s.read_unsigned(), 0xFFFFFFFEu);
    EXPECT_EQ(s.read_char(), 0xFE);
}

TEST(CommandString, MachineOrderStringKeepsTheHostsOrder) {
    QDLP_Command_String s(8, QDLP_Command_String::reply);
    s.write_integer(0x01020304);
    std::int32_t v = 0x01020304;
    EXPECT_EQ(std::memcmp(s.buffer(), &v, 4), 0);
    // A fixed string does not grow.
    s.write_integer(1);
    EXPECT_THROW(s.write_char(1), OstrelProcessingException);
}

TEST(CommandString, CountedStrings) {
    ByteReverseVariableCommandString s(QDLP_Command_String::reply);
    s.write_std_string("abc");
    s.write_std_string("");
    s.write_std_string(static_cast<const char*>(nullptr));
    EXPECT_EQ(bytes(s), (std::vector<unsigned char>{0, 3, 'a', 'b', 'c', 0, 0, 0, 0}));

    const unsigned char in[] = {0, 3, 'a', 'b', 'c', 9};
    ByteReverseVariableCommandString r(in, sizeof in, QDLP_Command_String::request);
    EXPECT_EQ(r.read_std_string(), "abc");
    EXPECT_EQ(r.cursor(), 5u);

    EXPECT_THROW(s.write_std_string(std::string(65536, 'x')), OstrelProcessingException);
    s.write_std_string(std::string(65535, 'x'));
}

TEST(CommandString, MarkIsTheHighestWrite) {
    ByteReverseVariableCommandString s(QDLP_Command_String::reply);
    s.set_pointer(24);
    s.write_integer(7);
    EXPECT_EQ(s.meaningful_length(), 28u);
    s.set_pointer(4);
    s.write_integer(1);
    EXPECT_EQ(s.meaningful_length(), 28u);
    s.set_pointer(28);
    s.write_short(1);
    EXPECT_EQ(s.meaningful_length(), 30u);
    s.increment_pointer(10);
    EXPECT_EQ(s.meaningful_length(), 30u);
    EXPECT_EQ(s.cursor(), 40u);
}

TEST(CommandString, GrowthKeepsContentsUpToOneMebibyte) {
    ByteReverseVariableCommandString s(QDLP_Command_String::reply);
    EXPECT_EQ(s.size(), 4096u);
    for (std::uint32_t i = 0; i < 1024; ++i) s.write_unsigned(i);
    s.write_char(1);  // byte 4097
    EXPECT_EQ(s.size(), 6144u);
    s.set_pointer(0);
    for (std::uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(s.read_unsigned(), i);

    // Up to exactly 1048576 bytes; one more byte is refused and the string stays as it was.
    std::vector<unsigned char> chunk(1048576 - 4097, 0x5A);
    s.set_pointer(4097);
    s.write_bytes(static_cast<std::uint32_t>(chunk.size()), chunk.data());
    EXPECT_EQ(s.meaningful_length(), 1048576u);
    EXPECT_EQ(s.size(), 1048576u);
    try {
        s.write_char(1);
        FAIL() << "no exception";
    } catch (const OstrelMemoryException& e) {
        EXPECT_EQ(e.exceptionID(), 327);
        EXPECT_EQ(e.return_code(), 302u);
        EXPECT_STREQ(e.what(), "Ran out of memory");
    }
    EXPECT_EQ(s.meaningful_length(), 1048576u);
    EXPECT_EQ(s.size(), 1048576u);
    EXPECT_THROW(s.set_pointer(1048577), OstrelMemoryException);
    // A counted string that does not fit writes not even its length.
    s.set_pointer(1048576 - 3);
    EXPECT_THROW(s.write_std_string("ab"), OstrelMemoryException);
    EXPECT_EQ(s.buffer()[1048576 - 3], 0x5A);
}

TEST(CommandString, BumpStopsAtTheLimit) {
    ByteReverseVariableCommandString s(QDLP_Command_String::reply);
    while (s.size() < 1048576) s.bump();
    EXPECT_EQ(s.size(), 1048576u);
    EXPECT_THROW(s.bump(), OstrelMemoryException);
    EXPECT_EQ(s.size(), 1048576u);
}

TEST(CommandString, CommandTypeOfEachKindLeavesTheCursor) {
    const unsigned char change[] = {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20};
    ByteReverseVariableCommandString c(change, sizeof change, QDLP_Command_String::change_packet);
    c.seek(9);
    EXPECT_EQ(c.command_type(), 2u);
    EXPECT_EQ(c.cursor(), 9u);
    const unsigned char req[] = {0, 0, 0, 29, 0, 0, 0, 8};
    ByteReverseVariableCommandString r(req, sizeof req, QDLP_Command_String::request);
    EXPECT_EQ(r.command_type(), 29u);
    r.skip_header();
    EXPECT_EQ(r.cursor(), 8u);
    ByteReverseVariableCommandString shortOne(req, 2, QDLP_Command_String::request);
    EXPECT_EQ(shortOne.command_type(), 0u);
}

// Every read of a request is bounded by the bytes received: a short request is the front
// end's fault (failure number 0), and nothing past the request is read.
TEST(CommandString, ReadsPastARequestAreRefused) {
    const unsigned char req[] = {0, 0, 0, 15, 0, 0, 0, 99, 0, 1, 0, 9, 'a'};
    struct Case {
        const char* what;
        std::function<void(ByteReverseVariableCommandString&)> read;
    };
    std::vector<Case> cases = {
        {"integer over the end", [](auto& s) { s.seek(10); s.read_integer(); }},
        {"short over the end", [](auto& s) { s.seek(12); s.read_short(); }},
        {"char at the end", [](auto& s) { s.seek(13); s.read_char(); }},
        {"string longer than what is left", [](auto& s) { s.seek(10); s.read_std_string(); }},
        {"offset past the end", [](auto& s) { s.set_pointer(14); }},
        {"huge offset", [](auto& s) { s.set_pointer(0xFFFFFFF0u); }},
        {"seek past the end", [](auto& s) { s.seek(100); }},
    };
    for (const Case& c : cases) {
        ByteReverseVariableCommandString s(req, sizeof req, QDLP_Command_String::request);
        try {
            c.read(s);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const OstrelFrontEndException& e) {
            EXPECT_EQ(e.command_code(), 15u) << c.what;
            EXPECT_EQ(e.failure_number(), 0u) << c.what;
            EXPECT_EQ(e.return_code(), 1u) << c.what;
            EXPECT_STREQ(e.what(), "15,0") << c.what;
        }
        EXPECT_EQ(s.size(), sizeof req) << c.what << ": a request never grows";
    }
    // What lies inside is read, up to the last byte.
    ByteReverseVariableCommandString s(req, sizeof req, QDLP_Command_String::request);
    s.seek(8);
    EXPECT_EQ(s.read_short(), 1);
    s.seek(10);
    EXPECT_EQ(s.read_short(), 9);
    EXPECT_EQ(s.read_char(), 'a');
}

TEST(CommandString, RequestPacketReadsItsHeaderWithoutMovingTheCursor) {
    const unsigned char req[] = {0, 0, 0, 13, 0xFF, 0xFF, 0xFF, 0xFF, 0, 7, 0, 2,
                                 0, 0, 0, 3, 0, 0, 1, 0};
    ByteReverseVariableCommandString s(req, sizeof req, QDLP_Command_String::request);
    s.seek(8);
    E_GenericRequestPacket p(s);
    EXPECT_EQ(p.type(), 13u);
    EXPECT_EQ(p.length(), 0xFFFFFFFFu);
    EXPECT_EQ(p.received(), sizeof req);
    EXPECT_EQ(p.string().cursor(), 8u);
    EStdView v = p.read_std_view();
    EXPECT_EQ(v, (EStdView{7, 2, 3, 256}));
    EXPECT_THROW(p.read_std_view(), OstrelFrontEndException);

    ByteReverseVariableCommandString tooShort(req, 7, QDLP_Command_String::request);
    EXPECT_THROW(E_GenericRequestPacket{tooShort}, OstrelFrontEndException);
}

TEST(CommandString, CopiesAreIndependent) {
    ByteReverseVariableCommandString a(QDLP_Command_String::reply);
    a.write_integer(5);
    ByteReverseVariableCommandString b(a);
    EXPECT_EQ(b.meaningful_length(), 4u);
    b.set_pointer(0);
    b.write_integer(6);
    a.set_pointer(0);
    EXPECT_EQ(a.read_integer(), 5);
    a = b;
    a.set_pointer(0);
    EXPECT_EQ(a.read_integer(), 6);
}

}  // namespace
