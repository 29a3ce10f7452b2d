// dbgsignoff: creates the debugger's logon cache, the named shared block "KPBDMAN" of 864 bytes
// (count and current record, 32-bit in machine order, then nine records of host 64, user 11 and
// password 11 bytes), and keeps it until it is told to end (SIGTERM, SIGINT or SIGHUP); the
// block goes with it.
//
//   dbgsignoff STRSHRDMEMPROC [-seed HOST USER]
//
// -seed stores one logon, its password read from the first line of standard input (never from
// the arguments, which other users of the machine can read). "dbgsignoff: ready" on standard
// output says the cache stands.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/system/shared_block.h"

namespace {
constexpr int kBlockSize = 864;
constexpr int kHost = 64, kUser = 11, kPassword = 11;

void put(char* field, const std::string& text, int size) {
    std::memset(field, 0, static_cast<std::size_t>(size));
    std::memcpy(field, text.data(), std::min(text.size(), static_cast<std::size_t>(size - 1)));
}

void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "STRSHRDMEMPROC") != 0 ||
        (argc != 2 && !(argc == 5 && std::strcmp(argv[2], "-seed") == 0))) {
        std::fprintf(stderr, "usage: dbgsignoff STRSHRDMEMPROC [-seed HOST USER]\n");
        return 2;
    }
    // The signals that end it are taken by sigwait below, never by a handler.
    sigset_t ends;
    sigemptyset(&ends);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ends, s);
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);

    bool existed = false;
    void* block = platform::system::createNamedSharedBlock("KPBDMAN", kBlockSize, &existed);
    if (!block) {
        std::perror("dbgsignoff: the logon cache cannot be made");
        return 1;
    }
    if (existed) {
        // Another keeper runs: that one keeps the cache.
        platform::system::freeSharedBlock(block);
        std::puts("dbgsignoff: ready");
        return 0;
    }
    char* b = static_cast<char*>(block);
    std::memset(b, 0, kBlockSize);
    if (argc == 5) {
        std::string password;
        std::getline(std::cin, password);
        std::int32_t header[2] = {1, 1};
        std::memcpy(b, header, sizeof header);
        char* record = b + sizeof header;
        put(record, argv[3], kHost);
        put(record + kHost, argv[4], kUser);
        put(record + kHost + kUser, password, kPassword);
        wipe(password);
    }
    std::puts("dbgsignoff: ready");
    std::fflush(stdout);
    int which = 0;
    sigwait(&ends, &which);
    // The passwords go with the block: wiped before it is given back.
    volatile char* wipe = b;
    for (int i = 0; i < kBlockSize; ++i) wipe[i] = 0;
    platform::system::freeSharedBlock(block);
    return 0;
}
