#include "requests/remote.h"

#include <cfenv>
#include <cstdint>

#include "requests/e_brenta_cooperative_debugger.h"

namespace {
// No floating-point exception may trap while a request runs; the caller's masks are back
// afterwards. The x87 control word has six mask bits (0x3F); the SSE unit, which does the
// arithmetic on this machine, has the same six at 0x1F80 of MXCSR.
struct FloatingPointGuard {
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t x87 = 0;
    std::uint32_t sse = 0;

    FloatingPointGuard() {
        asm volatile("fnstcw %0" : "=m"(x87));
        std::uint16_t masked = static_cast<std::uint16_t>(x87 | 0x3F);
        asm volatile("fldcw %0" : : "m"(masked));
        asm volatile("stmxcsr %0" : "=m"(sse));
        std::uint32_t sseMasked = sse | 0x1F80u;
        asm volatile("ldmxcsr %0" : : "m"(sseMasked));
    }
    ~FloatingPointGuard() {
        // Reset the unit, then give back the caller's masks over what the reset left.
        asm volatile("fninit");
        std::uint16_t cw;
        asm volatile("fnstcw %0" : "=m"(cw));
        cw = static_cast<std::uint16_t>((cw & ~0x3F) | (x87 & 0x3F));
        asm volatile("fldcw %0" : : "m"(cw));
        std::uint32_t mx = sse & 0x1F80u;  // the reset state with the caller's masks
        asm volatile("ldmxcsr %0" : : "m"(mx));
    }
#else
    std::fenv_t saved;
    FloatingPointGuard() { std::feholdexcept(&saved); }
    ~FloatingPointGuard() {
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetenv(&saved);
    }
#endif
    FloatingPointGuard(const FloatingPointGuard&) = delete;
    FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;
};
}  // namespace

extern "C" int remote_connect(void) {
    try {
        // The front end connects once; a second call keeps the engine it has.
        if (!CooperativeDebugger) CooperativeDebugger = new E_BrentaCooperativeDebugger();
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int remote_send(const void* request, uint32_t length) {
    if (!CooperativeDebugger || (!request && length)) return 1;
    FloatingPointGuard guard;
    try {
        return CooperativeDebugger->request(request, length);
    } catch (...) {
        return 1;
    }
}

extern "C" int remote_receive(void** buffer, uint32_t* size, uint32_t* count, uint32_t, uint32_t,
                              unsigned char keep) {
    if (!buffer || !size || !count) return 1;
    if (!keep) {
        *buffer = nullptr;
        *size = 0;
        *count = 0;
    }
    if (!CooperativeDebugger) {
        *count = 0;
        return 1;
    }
    try {
        return CooperativeDebugger->reply(buffer, size, count);
    } catch (...) {
        *count = 0;
        *size = 0;
        if (!keep) *buffer = nullptr;
        return 1;
    }
}

extern "C" int remote_disconnect(void) {
    E_BrentaCooperativeDebugger* engine = CooperativeDebugger;
    CooperativeDebugger = nullptr;
    try {
        delete engine;
        return 0;
    } catch (...) {
        return 1;
    }
}
