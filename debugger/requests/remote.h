#pragma once
// The four exports of the debugger engine, through which the debugger user interface drives it:
// remote_connect once, then for each request remote_send and remote_receive until it gives a
// count of 0, and remote_disconnect at the end.
//
// remote_receive with keep 0 hands out the engine's own buffer (valid until the next
// remote_send or remote_disconnect) in *buffer, its capacity in *size and the packet's length
// in *count; with keep not 0 it copies at most *size bytes into the caller's *buffer and
// answers the number copied in *count. Each returns 0, or 1 when the engine failed outside its
// own error handling (for remote_send and remote_receive also: no engine, or a null pointer
// where a value is needed).
#include <stdint.h>

// The engine is built with hidden visibility: these four are all that libdbgengine.so exports.
#define REMOTE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

REMOTE_EXPORT int remote_connect(void);
REMOTE_EXPORT int remote_send(const void* request, uint32_t length);
REMOTE_EXPORT int remote_receive(void** buffer, uint32_t* size, uint32_t* count, uint32_t unused1,
                                 uint32_t unused2, unsigned char keep);
REMOTE_EXPORT int remote_disconnect(void);

#ifdef __cplusplus
}
#endif
