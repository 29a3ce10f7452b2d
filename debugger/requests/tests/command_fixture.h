#pragma once
// The engine with the in-memory model behind it: the fixture connects the engine, lets it make
// a fake back end through Debugger::create, and offers the requests of the engine's commands
// as builders. A test that needs a job in debug calls debugJob() after initialise().
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fake_model.h"
#include "request_helpers.h"
#include "requests/e_brenta_cooperative_debugger.h"

namespace cmdtest {

using namespace reqtest;

// A request whose fields are written by the caller and whose strings go behind them, each
// field that names one holding its offset.
struct Fields {
    Writer fixed;
    struct Later {
        std::size_t slot;
        std::string text;
    };
    std::vector<Later> strings;
    Fields& u32(std::uint32_t v) { fixed.u32(v); return *this; }
    Fields& u16(std::uint16_t v) { fixed.u16(v); return *this; }
    Fields& u8(unsigned char v) { fixed.b.push_back(v); return *this; }
    // A 32-bit offset of a string placed behind the fixed fields.
    Fields& offsetOf(std::string text) {
        strings.push_back({fixed.b.size(), std::move(text)});
        fixed.u32(0);
        return *this;
    }
    Bytes build(std::uint32_t code) const {
        Bytes body = fixed.b;
        for (const Later& l : strings) {
            std::uint32_t at = static_cast<std::uint32_t>(8 + body.size());
            for (int i = 0; i < 4; ++i)
                body[l.slot + i] = static_cast<unsigned char>(at >> (24 - 8 * i));
            Writer w;
            w.str(l.text);
            body.insert(body.end(), w.b.begin(), w.b.end());
        }
        return request(code, body);
    }
};

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VQDRNDEBUGHOST");
        fake::setOnCreate([this](fake::FakeDebugger& d) {
            made = &d;
            ++created;
            if (onCreate) onCreate(d);
            return allowCreate;
        });
        fake::setOnMachine([this](fake::FakeMachine& m) {
            if (onMachine) onMachine(m);
        });
        ASSERT_EQ(remote_connect(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(remote_disconnect(), 0);
        fake::reset();
        unsetenv("VQDRNDEBUGHOST");
    }

    static std::string text(unsigned message, const char* i1 = nullptr, const char* i2 = nullptr) {
        return E_BrentaCooperativeDebugger::message_handler().get(message, i1, i2);
    }

    // Whether a reply message is message `number` with some insert.
    static bool isMessage(const std::string& got, unsigned number) {
        std::string t = text(number, "\x01");
        std::string head = t.substr(0, t.find('\x01'));
        return !head.empty() && got.compare(0, head.size(), head) == 0;
    }

    static Bytes initialize(std::uint32_t level = 302, const std::string& arguments = "/eSYS1") {
        Fields f;
        f.u32(level).u16(0);
        if (arguments.empty())
            f.u32(0);
        else
            f.offsetOf(arguments);
        return f.build(29);
    }

    // Initialises (connecting the fake host SYS1) and puts a job in debug.
    fake::FakeProcess& debugJob() {
        Exchange e = exchange(initialize());
        EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
        fake::FakeProcess& job = made->fakeMachine().debugJob("QPADEV0001", "DEV", 123456);
        CooperativeDebugger->watch_process(&job);
        return job;
    }

    // The program MYLIB/name with parts of the given names, each with a text view of one file
    // of the given lines and a main entry.
    static fake::ProgDesc programOf(const std::vector<std::string>& parts,
                                    std::vector<std::string> lines = {"line one", "line two",
                                                                      "LINE THREE"}) {
        fake::ProgDesc p;
        for (const std::string& n : parts)
            p.modules.push_back(fake::module(
                n, {fake::view(ModView::textView, {fake::file("/src/" + n + ".rpg", lines)})},
                {fake::entry(n + "_main", 1, 2, true)}, true));
        return p;
    }

    fake::FakeDebugger* made = nullptr;
    int created = 0;
    bool allowCreate = true;
    std::function<void(fake::FakeDebugger&)> onCreate;
    std::function<void(fake::FakeMachine&)> onMachine;
};

}  // namespace cmdtest
