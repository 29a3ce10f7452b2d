// The engine through its exports: the request cycle, unsupported codes, the request boundary's
// answers to every kind of failure, short requests, the 1 MiB limit and the floating-point
// masks.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "model/dbg_exception.h"
#include "platform/system/named_event.h"
#include "request_helpers.h"
#include "requests/e_brenta_cooperative_debugger.h"

using namespace reqtest;

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(remote_connect(), 0); }
    void TearDown() override { EXPECT_EQ(remote_disconnect(), 0); }

    static std::string text(unsigned message, const char* insert = nullptr) {
        return E_BrentaCooperativeDebugger::message_handler().get(message, insert);
    }
};

TEST_F(Engine, ReceiveBeforeAnySendGivesNothing) {
    void* buffer = reinterpret_cast<void*>(1);
    std::uint32_t size = 5, count = 5;
    EXPECT_EQ(remote_receive(&buffer, &size, &count, 0, 0, 0), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(Engine, UnsupportedCodesAnswer255WithMessage102) {
    const std::uint32_t codes[] = {0,  11, 12, 16,  18,  23,  26,  27,  44,  49,  51,
                                   54, 57, 59, 100, 208, 211, 214, 216, 217, 219, 0xFFFFFFFFu};
    const std::string m102 = text(102);
    ASSERT_FALSE(m102.empty());
    for (std::uint32_t code : codes) {
        for (std::uint32_t lengthWord : {8u, 0u, 12345u}) {
            Exchange e = exchange(request(code, {1, 2, 3}, lengthWord));
            EXPECT_EQ(e.sent, 0);
            EXPECT_EQ(e.reply.type(), code);
            EXPECT_EQ(e.reply.rc(), 255u);
            EXPECT_EQ(e.reply.messageOffset(), 24u);
            EXPECT_EQ(e.reply.message(), m102);
            EXPECT_EQ(e.reply.length(), 24u + 2 + m102.size());
            EXPECT_EQ(e.reply.bytes.size(), e.reply.length());
            EXPECT_EQ(e.reply.kinds(), 0u);
            EXPECT_TRUE(e.changes.empty()) << code;
        }
    }
}

TEST_F(Engine, ReplyThenEachChangePacketThenNothing) {
    ScopedCommand cmd(testCode, [](TestCommand& c) {
        c.reply_packet().add_change_information(changePacket(2, {1}));
        c.reply_packet().add_change_information(changePacket(1, {2}));
        c.reply_packet().add_change_information(changePacket(2, {3}));
    });
    Exchange e = exchange(request(testCode));
    EXPECT_EQ(e.reply.type(), testCode);
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.kinds(), 0xC0000000u);
    ASSERT_EQ(e.changes.size(), 3u);
    EXPECT_EQ(u32(e.changes[0], 4), 2u);
    EXPECT_EQ(u32(e.changes[1], 4), 2u);
    EXPECT_EQ(u32(e.changes[2], 4), 1u);
    EXPECT_EQ(u32(e.changes[1], 20), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(receiveOne().empty());
}

TEST_F(Engine, ANewRequestDiscardsWhatWasNotFetched) {
    int made = 0;
    ScopedCommand cmd(testCode, [&made](TestCommand& c) {
        ++made;
        c.reply_packet().add_change_information(changePacket(2, {1}));
    });
    ASSERT_EQ(remote_send(request(testCode).data(), 8), 0);
    Reply first{receiveOne()};
    EXPECT_EQ(first.type(), testCode);
    ASSERT_EQ(remote_send(request(42000).data(), 8), 0);
    Reply second{receiveOne()};
    EXPECT_EQ(second.type(), 42000u);
    EXPECT_TRUE(receiveOne().empty());
    // The same code twice: two commands, nothing of the first in the second.
    Exchange a = exchange(request(testCode));
    Exchange b = exchange(request(testCode));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(a.changes.size(), 1u);
    EXPECT_EQ(b.changes.size(), 1u);
}

TEST_F(Engine, KeepCopiesIntoTheCallersBuffer) {
    ASSERT_EQ(remote_send(request(77).data(), 8), 0);
    unsigned char mine[10] = {};
    void* buffer = mine;
    std::uint32_t size = sizeof mine, count = 0;
    EXPECT_EQ(remote_receive(&buffer, &size, &count, 0, 0, 1), 0);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(buffer, mine);
    EXPECT_EQ(u32(Bytes(mine, mine + 10), 0), 77u);
    EXPECT_EQ(u32(Bytes(mine, mine + 10), 4), 255u);
}

struct FailureCase {
    const char* what;
    std::function<void()> raise;
    std::uint32_t rc;
    unsigned message;
    std::string insertPart;  // a part of the message's insert
    bool signalled;
};

TEST_F(Engine, EveryFailureBecomesReturnCodeAndMessage) {
    std::vector<FailureCase> cases = {
        {"front end", [] { throw OstrelFrontEndException(15, 1, 1, "e_build_stack_view_command", 77); },
         1, 303, "(Ostrel FrontEnd Exception, e_build_stack_view_command, 77)", false},
        {"model exception carried",
         [] {
             NoSuchItemEcp model("part", "P1", "f.cpp", 3);
             throw OstrelDbgAPIException(model, 16, __FILE__, __LINE__);
         },
         16, 321, "(NoSuchItemEcp., f.cpp, 3)", false},
        {"carried program end",
         [] { throw OstrelDbgAPIException(ProgramEndedEcp("f", 1), 301, __FILE__, __LINE__); },
         126, 328, "(ProgramEndedEcp, f, 1)", false},
        {"processing", [] { throw OstrelProcessingException("No current thread", "src.cpp", 9); },
         1, 301, "(Ostrel Processing Exception, src.cpp, 9)", false},
        {"memory", [] { throw OstrelMemoryException("m.cpp", 2); }, 302, 327,
         "(Ostrel Memory Exception, m.cpp, 2)", false},
        {"model exception", [] { throw NoSuchItemEcp("job", "J", "k.cpp", 5); }, 1, 321,
         "(NoSuchItemEcp., k.cpp, 5)", true},
        {"program ended", [] { throw ProgramEndedEcp("p.cpp", 6); }, 126, 328,
         "(ProgramEndedEcp, p.cpp, 6)", true},
        {"connection", [] { throw ConnectionEcp(315, "KARN1", "c.cpp", 7); }, 1, 315, "KARN1",
         true},
        {"anything else", [] { throw std::runtime_error("bounds"); }, 1, 301, "9999", false},
        {"not even an exception", [] { throw 5; }, 1, 301, "9999", false},
    };
    for (const FailureCase& c : cases) {
        platform::system::NamedEvent ended = platform::system::NamedEvent::create("DBGSEM02");
        ASSERT_TRUE(ended.valid());
        ended.reset();
        ScopedCommand cmd(testCode, [&c](TestCommand& t) {
            t.reply_packet().add_change_information(changePacket(8, {1}));
            c.raise();
        });
        Exchange e = exchange(request(testCode));
        EXPECT_EQ(e.sent, 0) << c.what;
        EXPECT_EQ(e.reply.type(), testCode) << c.what;
        EXPECT_EQ(e.reply.rc(), c.rc) << c.what;
        std::string expected = text(c.message, "@@");
        std::string head = expected.substr(0, expected.find("@@"));
        EXPECT_EQ(e.reply.message().substr(0, head.size()), head) << c.what;
        EXPECT_NE(e.reply.message().find(c.insertPart), std::string::npos)
            << c.what << ": " << e.reply.message();
        EXPECT_EQ(ended.isSet(), c.signalled) << c.what;
        // What the command queued before it failed is still handed out.
        EXPECT_EQ(e.changes.size(), 1u) << c.what;
    }
}

TEST_F(Engine, AFailureWhoseTextCannotBeMadeIsStillNoSuccess) {
    // The insert makes the text too long for the message buffer: remote_send says so with 1,
    // and the reply still carries the failure's return code rather than 0.
    std::string host(1500, 'H');
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::uint32_t rc;
    } cases[] = {
        {"model exception", [&] { throw ConnectionEcp(315, host.c_str(), "c.cpp", 7); }, 1},
        {"carried",
         [&] {
             throw OstrelDbgAPIException(ConnectionEcp(315, host.c_str(), "c.cpp", 7), 16,
                                         __FILE__, __LINE__);
         },
         16},
    };
    for (const Case& c : cases) {
        ScopedCommand cmd(testCode, [&c](TestCommand&) { c.raise(); });
        Exchange e = exchange(request(testCode));
        EXPECT_EQ(e.sent, 1) << c.what;
        EXPECT_EQ(e.reply.type(), testCode) << c.what;
        EXPECT_EQ(e.reply.rc(), c.rc) << c.what;
    }
}

TEST_F(Engine, WithoutTheLauncherNoEventIsMade) {
    ScopedCommand cmd(testCode, [](TestCommand&) { throw ProgramEndedEcp("p", 1); });
    Exchange e = exchange(request(testCode));
    EXPECT_EQ(e.reply.rc(), 126u);
    EXPECT_FALSE(platform::system::NamedEvent::open("DBGSEM02").valid());
}

TEST_F(Engine, ShortRequestsGetAnErrorReplyOfTheirOwn) {
    const std::string head = text(303, "@@").substr(0, text(303, "@@").find("@@"));
    struct Case {
        Bytes bytes;
        std::uint32_t type;
    };
    std::vector<Case> cases = {
        {{}, 0}, {{0, 0, 0}, 0}, {{0, 0, 3, 0xE8}, testCode}, {{0, 0, 0, 77, 0, 0, 0}, 77}};
    ScopedCommand cmd(testCode, [](TestCommand&) { FAIL() << "work of an unreadable request"; });
    for (const Case& c : cases) {
        int sent = remote_send(c.bytes.empty() ? nullptr : c.bytes.data(),
                               static_cast<std::uint32_t>(c.bytes.size()));
        EXPECT_EQ(sent, 0);
        Reply r{receiveOne()};
        EXPECT_EQ(r.type(), c.type) << c.bytes.size();
        EXPECT_EQ(r.rc(), 1u);
        EXPECT_EQ(r.message().substr(0, head.size()), head);
        EXPECT_TRUE(receiveOne().empty());
    }
}

// A command's request packet that reads an offset field and the string it points to.
class OffsetCommand : public E_Command {
public:
    class Request : public E_RequestPacket {
    public:
        explicit Request(const ByteReverseVariableCommandString& s) : E_RequestPacket(s) {
            string().skip_header();
            std::uint32_t at = string().read_unsigned();
            string().set_pointer(at);
            text = string().read_std_string();
        }
        std::string text;
    };
    explicit OffsetCommand(const ByteReverseVariableCommandString& s) : request_(s) {}
    void work() override { reply_.set_return_data(0, request_.text); }
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    const E_RequestPacket& request_packet() const override { return request_; }

private:
    Request request_;
    TestCommand::Reply reply_{testCode};
};

TEST_F(Engine, OffsetsAndCountsPastTheRequestAreRefused) {
    ScopedCommand cmd(testCode, [](const ByteReverseVariableCommandString& s) {
        return std::unique_ptr<E_Command>(new OffsetCommand(s));
    });
    Exchange good = exchange(request(testCode, Writer().u32(12).str("hello").b));
    EXPECT_EQ(good.reply.rc(), 0u);
    EXPECT_EQ(good.reply.message(), "hello");

    const Bytes bad[] = {
        Writer().u32(15).str("hello").b,           // offset past the end
        Writer().u32(0xFFFFFFF0u).b,               // offset far past the end
        Writer().u32(12).u16(200).b,               // count past the end
        Writer().u16(1).b,                         // the offset field itself is cut
    };
    for (const Bytes& fields : bad) {
        Exchange e = exchange(request(testCode, fields));
        EXPECT_EQ(e.sent, 0);
        EXPECT_EQ(e.reply.type(), testCode);
        EXPECT_EQ(e.reply.rc(), 1u);
        EXPECT_NE(e.reply.message().find("Ostrel FrontEnd Exception"), std::string::npos);
    }
}

TEST_F(Engine, RepliesUpToOneMebibyte) {
    std::uint32_t extra = 0;
    ScopedCommand cmd(testCode, [&extra](TestCommand& c) {
        std::vector<unsigned char> body(1048576 - 24 + extra, 0x41);
        c.reply_packet().string().write_bytes(static_cast<std::uint32_t>(body.size()), body.data());
    });
    Exchange exact = exchange(request(testCode));
    EXPECT_EQ(exact.reply.rc(), 0u);
    EXPECT_EQ(exact.reply.length(), 1048576u);
    EXPECT_EQ(exact.reply.bytes.size(), 1048576u);

    extra = 1;
    Exchange over = exchange(request(testCode));
    EXPECT_EQ(over.reply.rc(), 302u);
    EXPECT_EQ(over.reply.message().substr(0, 20), text(327, "").substr(0, 20));
    EXPECT_LT(over.reply.length(), 1024u);
    EXPECT_EQ(over.reply.bytes.size(), over.reply.length());
}

TEST_F(Engine, TextsThatOverflowTheReplyAnswerOutOfMemory) {
    ScopedCommand cmd(testCode, [](TestCommand& c) {
        std::vector<unsigned char> body(1048576 - 24 - 8, 0x41);
        c.reply_packet().string().write_bytes(static_cast<std::uint32_t>(body.size()), body.data());
        c.reply_packet().post_string("more than eight bytes");
        c.reply_packet().string().write_unsigned(0);
    });
    Exchange e = exchange(request(testCode));
    EXPECT_EQ(e.reply.rc(), 302u);
    EXPECT_EQ(e.reply.bytes.size(), e.reply.length());
    EXPECT_LT(e.reply.length(), 1024u);
}

#if defined(__x86_64__)
std::uint16_t x87() {
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void setX87(std::uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }
#endif

TEST_F(Engine, FloatingPointExceptionsAreMaskedForTheRequestOnly) {
    int inside = -1;
    double result = 0;
    ScopedCommand cmd(testCode, [&](TestCommand&) {
        inside = fegetexcept();
        volatile double zero = 0.0;
        result = 1.0 / zero;  // would trap with the caller's masks
    });
    ScopedCommand failing(otherTestCode, [&](TestCommand&) {
        inside = fegetexcept();
        throw OstrelProcessingException("x", "f", 1);
    });
    ASSERT_NE(feenableexcept(FE_DIVBYZERO | FE_INVALID), -1);
#if defined(__x86_64__)
    setX87(static_cast<std::uint16_t>(x87() & ~0x02));  // the denormal exception unmasked too
#endif
    for (std::uint32_t code : {testCode, otherTestCode}) {
        inside = -1;
        Exchange e = exchange(request(code));
        int after = fegetexcept();
#if defined(__x86_64__)
        std::uint16_t cw = x87();
#endif
        fedisableexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(e.sent, 0);
        EXPECT_EQ(inside, 0) << code;
        EXPECT_EQ(after, FE_DIVBYZERO | FE_INVALID) << code;
#if defined(__x86_64__)
        EXPECT_EQ(cw & 0x3F, 0x3F & ~(0x04 | 0x01 | 0x02)) << code;
        setX87(static_cast<std::uint16_t>(x87() & ~0x02));
#endif
        feenableexcept(FE_DIVBYZERO | FE_INVALID);
    }
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__)
    setX87(static_cast<std::uint16_t>(x87() | 0x3F));
#endif
    EXPECT_TRUE(std::isinf(result));
}

TEST_F(Engine, ConnectTwiceKeepsTheEngine) {
    E_BrentaCooperativeDebugger* engine = CooperativeDebugger;
    ASSERT_EQ(remote_send(request(99).data(), 8), 0);
    EXPECT_EQ(remote_connect(), 0);
    EXPECT_EQ(CooperativeDebugger, engine);
    EXPECT_EQ(Reply{receiveOne()}.type(), 99u);
}

TEST(EngineLifecycle, CallsWithoutAnEngineOrWithNullPointersFail) {
    void* buffer = nullptr;
    std::uint32_t size = 0, count = 7;
    EXPECT_EQ(remote_send("abcdefgh", 8), 1);
    EXPECT_EQ(remote_receive(&buffer, &size, &count, 0, 0, 0), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(remote_disconnect(), 0);
    ASSERT_EQ(remote_connect(), 0);
    EXPECT_EQ(remote_receive(nullptr, &size, &count, 0, 0, 0), 1);
    EXPECT_EQ(remote_receive(&buffer, &size, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(remote_send(nullptr, 8), 1);
    EXPECT_EQ(remote_disconnect(), 0);
    EXPECT_EQ(CooperativeDebugger, nullptr);
    // A new engine after the old one.
    ASSERT_EQ(remote_connect(), 0);
    EXPECT_EQ(exchange(request(500)).reply.rc(), 255u);
    EXPECT_EQ(remote_disconnect(), 0);
}

TEST(EngineObject, ConstantsAndCopying) {
    E_BrentaCooperativeDebugger engine;
    EXPECT_EQ(engine.ID(), 6);
    EXPECT_EQ(engine.platform_ID(), 4);
    const std::uint32_t fct[10] = {0x60000000, 0x14400000, 0xF0000000, 0, 0x89908000,
                                   0x80000000, 0xA0000000, 0x54000000, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(engine.FCT().word[i], fct[i]) << i;
    EXPECT_STREQ(E_BrentaCooperativeDebugger::message_filename(), "DBGENGINE.MSG");
    EXPECT_STREQ(E_BrentaCooperativeDebugger::help_filename(), "KPBDBGH.HLP");
    EXPECT_STREQ(E_BrentaCooperativeDebugger::tutorial_filename(), "KPBDBGT.INF");
    EXPECT_EQ(engine.reply_packet(), nullptr);
    EXPECT_EQ(engine.backend(), nullptr);
    try {
        E_BrentaCooperativeDebugger copy(engine);
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Called E_BrentaCooperativeDebugger copy constructor");
    }
    E_BrentaCooperativeDebugger other;
    try {
        other = engine;
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Called E_BrentaCooperativeDebugger assignment operator");
    }
}

TEST(CommandTable, KnownCodesAndTheirClasses) {
    EXPECT_STREQ(e_commands::class_name(29), "E_InitializeDebugEngineCommand");
    EXPECT_STREQ(e_commands::class_name(218), "E_GetStackDetailsCommand");
    int known = 0;
    for (std::uint32_t c = 0; c < 300; ++c) known += e_commands::is_known_code(c);
    EXPECT_EQ(known, 40);
    EXPECT_FALSE(e_commands::is_known_code(11));
    // The engine's own commands register only under codes of the table.
    for (std::uint32_t c = 0; c < 2000; ++c)
        if (e_commands::find(c)) {
            EXPECT_TRUE(e_commands::is_known_code(c)) << c;
        }
}

}  // namespace

namespace {

// A command written as the engine's commands are: nested packets, a field read by offset,
// a reply with a field and a posted string.
class E_ExampleCommand : public E_Command {
public:
    class E_ExampleRequestPacket : public E_RequestPacket {
    public:
        explicit E_ExampleRequestPacket(const ByteReverseVariableCommandString& s)
            : E_RequestPacket(s) {
            string().skip_header();
            view = read_std_view();
            name = string().read_std_string();
        }
        EStdView view;
        std::string name;
    };
    class E_ExampleReplyPacket : public E_ReplyPacket {
    public:
        std::uint32_t type() const override { return _command_type; }
        void put(const EStdView& v, const std::string& name) {
            write_std_view(v);
            post_string(name);
            string().write_unsigned(0);
        }
    };
    static constexpr std::uint32_t _command_type = 4000;

    explicit E_ExampleCommand(const ByteReverseVariableCommandString& s) : request_(s) {}
    void work() override { reply_.put(request_.view, request_.name); }
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    const E_RequestPacket& request_packet() const override { return request_; }

private:
    E_ExampleRequestPacket request_;
    E_ExampleReplyPacket reply_;
};

TEST_F(Engine, ARegisteredCommandClassIsBuiltForItsCode) {
    Bytes fields = Writer().u16(3).u16(2).u32(1).u32(40).str("PGM1").b;
    EXPECT_EQ(exchange(request(4000, fields)).reply.rc(), 255u);
    {
        e_commands::Registration<E_ExampleCommand> registered;
        Exchange e = exchange(request(4000, fields));
        EXPECT_EQ(e.reply.type(), 4000u);
        EXPECT_EQ(e.reply.rc(), 0u);
        EXPECT_EQ(e.reply.messageOffset(), 0u);
        EXPECT_EQ(u16(e.reply.bytes, 24), 3u);
        EXPECT_EQ(u16(e.reply.bytes, 26), 2u);
        EXPECT_EQ(u32(e.reply.bytes, 28), 1u);
        EXPECT_EQ(u32(e.reply.bytes, 32), 40u);
        EXPECT_EQ(u32(e.reply.bytes, 36), 40u);
        EXPECT_EQ(str(e.reply.bytes, 40), "PGM1");
        EXPECT_EQ(e.reply.length(), 46u);
        // Its request cut inside the name: the engine's short-request answer.
        Bytes cut = request(4000, fields);
        cut.pop_back();
        Exchange c = exchange(cut);
        EXPECT_EQ(c.reply.type(), 4000u);
        EXPECT_EQ(c.reply.rc(), 1u);
    }
    EXPECT_EQ(exchange(request(4000, fields)).reply.rc(), 255u);
}

}  // namespace
