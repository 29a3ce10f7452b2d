// The request engine with the host back end behind it: initialise makes the debugger through
// Debugger::create, connects it to the host the arguments name and tells the front end whether
// the host's debug server offers watches.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "request_helpers.h"

namespace {

using namespace reqtest;

Bytes initialize(const std::string& arguments) {
    Writer fixed;
    fixed.u32(302).u16(0).u32(8 + 10);  // the arguments right behind the fixed fields
    Writer text;
    text.str(arguments);
    Bytes body = fixed.b;
    body.insert(body.end(), text.b.begin(), text.b.end());
    return request(29, body);
}

// The capability word 4 of an initialise reply.
std::uint32_t word4(const Reply& r) { return u32(r.bytes, u32(r.bytes, 96) + 16); }

class Engine : public bktest::Host {
protected:
    void SetUp() override {
        Host::SetUp();
        ASSERT_EQ(remote_connect(), 0);
    }
    void TearDown() override {
        exchange(request(42));
        EXPECT_EQ(remote_disconnect(), 0);
        Host::TearDown();
    }
};

TEST_F(Engine, InitialiseConnectsTheHostAndOffersWatchesByServerVersion) {
    struct Case {
        const char* version;
        std::uint32_t rc;
        std::uint32_t word4;
    };
    for (const Case& c : {Case{"3.3.7", 0, 0x89908000u}, Case{"3.1", 0, 0x81900000u},
                          Case{"3.2", 0, 0x81900000u}, Case{"5.0", 1, 0x89908000u}}) {
        ASSERT_EQ(sim.command(std::string("version ") + c.version), "ok");
        Exchange e = exchange(initialize("/e127.0.0.1"));
        EXPECT_EQ(e.reply.rc(), c.rc) << c.version << ": " << e.reply.message();
        if (c.rc == 0) {
            EXPECT_EQ(word4(e.reply), c.word4) << c.version;
        }
        exchange(request(42));  // the back end goes, and with it the connection
    }
    EXPECT_EQ(callsOf("Shut_Down").size(), 3u) << ::testing::PrintToString(names());
}

}  // namespace
