// The built library as the debugger user interface loads it: the four exports by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Connect = int (*)();
using Send = int (*)(const void*, std::uint32_t);
using Receive = int (*)(void**, std::uint32_t*, std::uint32_t*, std::uint32_t, std::uint32_t,
                        unsigned char);

std::uint32_t word(const unsigned char* b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

TEST(ExportBoundary, TheLoadedEngineAnswersThroughItsExports) {
    std::string path = std::string(VANT_LIB_DIR) + "/libdbgengine.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto connect = reinterpret_cast<Connect>(dlsym(lib, "remote_connect"));
    auto send = reinterpret_cast<Send>(dlsym(lib, "remote_send"));
    auto receive = reinterpret_cast<Receive>(dlsym(lib, "remote_receive"));
    auto disconnect = reinterpret_cast<Connect>(dlsym(lib, "remote_disconnect"));
    ASSERT_TRUE(connect && send && receive && disconnect) << "an export is missing";

    ASSERT_EQ(connect(), 0);
    void* buffer = nullptr;
    std::uint32_t size = 0, count = 9;
    EXPECT_EQ(receive(&buffer, &size, &count, 0, 0, 0), 0);
    EXPECT_EQ(count, 0u);

    // An unknown code, then a request too short for its header: both answered, neither
    // escapes as an exception.
    const unsigned char unknown[] = {0, 0, 0, 11, 0, 0, 0, 8};
    EXPECT_EQ(send(unknown, sizeof unknown), 0);
    EXPECT_EQ(receive(&buffer, &size, &count, 0, 0, 0), 0);
    ASSERT_GE(count, 24u);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    EXPECT_EQ(word(b, 0), 11u);
    EXPECT_EQ(word(b, 4), 255u);
    EXPECT_EQ(word(b, 20), count);
    EXPECT_EQ(receive(&buffer, &size, &count, 0, 0, 0), 0);
    EXPECT_EQ(count, 0u);

    const unsigned char cut[] = {0, 0, 0};
    EXPECT_EQ(send(cut, sizeof cut), 0);
    EXPECT_EQ(receive(&buffer, &size, &count, 0, 0, 0), 0);
    ASSERT_GE(count, 24u);
    EXPECT_EQ(word(static_cast<const unsigned char*>(buffer), 4), 1u);

    EXPECT_EQ(disconnect(), 0);
    EXPECT_EQ(receive(&buffer, &size, &count, 0, 0, 0), 1);
    dlclose(lib);
}

}  // namespace
