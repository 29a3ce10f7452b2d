// Program information of 500 modules (1,500 views, 5,000 procedures of compiler type 5, whose
// names are demangled) turned into modules in one run, against demangling the same 5,000 names
// alone, the floor of the work.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objects/module.h"
#include "objects/pgminfo.h"
#include "objects/program.h"
#include "platform/system/demangle.h"

namespace {
using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<char> block(int modules, int viewsPer, int procs, std::vector<std::string>& names) {
    std::string pool;
    for (int i = 0; i < procs; ++i) {
        std::string n = "procedure" + std::to_string(i);
        names.push_back("_ZN4calc" + std::to_string(n.size()) + n + "Eid");
        pool += names.back();
    }
    int views = modules * viewsPer;
    size_t size = 32 + 48 * static_cast<size_t>(modules) + 16 * static_cast<size_t>(procs) +
                  48 * static_cast<size_t>(views) + pool.size();
    std::vector<char> b(size, '\0');
    auto put = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto text = [&](size_t at, std::string s, size_t n) {
        s.resize(n, ' ');
        std::memcpy(b.data() + at, s.data(), n);
    };
    put(0, static_cast<int32_t>(size));
    put(4, modules);
    put(8, procs);
    put(12, views);
    put(16, static_cast<int32_t>(pool.size()));
    size_t at = 32;
    int per = procs / modules;
    for (int m = 0; m < modules; ++m, at += 48) {
        put(at, per);
        put(at + 4, m * per);
        put(at + 8, viewsPer);
        put(at + 12, m * viewsPer);
        put(at + 16, m == 0);
        put(at + 20, 1);
        text(at + 24, "MOD" + std::to_string(m), 10);
    }
    int32_t offset = 0;
    for (int p = 0; p < procs; ++p, at += 16) {
        put(at, offset);
        put(at + 4, static_cast<int32_t>(names[static_cast<size_t>(p)].size()));
        put(at + 8, p + 1);
        offset += static_cast<int32_t>(names[static_cast<size_t>(p)].size());
    }
    const char* types[] = {"*TEXT", "*LISTING", "*STATEMENT"};
    for (int v = 0; v < views; ++v, at += 48) {
        put(at, v % viewsPer + 1);
        text(at + 4, types[v % viewsPer], 10);
        b[at + 14 + 1] = 0x05;  // compiler 00 05 00 01: type 5
        b[at + 14 + 3] = 0x01;
        text(at + 34, "1261226120000", 13);
    }
    std::memcpy(b.data() + at, pool.data(), pool.size());
    return b;
}
}  // namespace

int main() {
    std::vector<std::string> names;
    std::vector<char> b = block(500, 3, 5000, names);
    double best = 1e30, floor = 1e30;
    size_t entries = 0;
    for (int run = 0; run < 3; ++run) {
        Program program(SimpleName("MYLIB"), SimpleName("MYLIB"), SimpleName("BIG"), nullptr);
        auto t0 = Clock::now();
        PgmInfo info(reinterpret_cast<ShortMatBPgm_T*>(b.data()), &program);
        auto modules = info.modules();
        best = std::min(best, ms(Clock::now() - t0));
        entries = 0;
        for (const auto& m : *modules) entries += m->entries().size();
        auto f0 = Clock::now();
        size_t n = 0;
        std::string text, shortName;
        for (const std::string& name : names) n += platform::system::demangle(name, text, shortName) ? 1 : 0;
        floor = std::min(floor, ms(Clock::now() - f0));
        if (n != names.size()) std::fprintf(stderr, "a name did not demangle\n");
    }
    std::printf("program information of 500 modules, 1500 views, %zu entries: %8.2f ms (goal < 100 ms)\n",
                entries, best);
    std::printf("demangling the 5000 names alone:                          %8.2f ms\n", floor);
    std::printf("ratio                                                     %8.1f\n", best / floor);
    return 0;
}
