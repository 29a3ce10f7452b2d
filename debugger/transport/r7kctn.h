// One end of a TCP connection (class "ctn"): a local terminus bound at creation, an active or
// passive open, a send buffer as large as the socket's own, and reading and writing granted and
// closed separately.
#pragma once

#include "transport/r7kseed.h"

#include <netinet/in.h>

enum { CTN_R = 1, CTN_W = 2 };
enum { MIN_SNDBUF_LEN = 512 };

struct ctn;

struct ctn_pd : seed_pd {
  sockaddr_in local_addr;
  uint32_t local_machine_addr;  // network order
  sockaddr_in foreign_addr;
  in_addr host_entry;  // the address found by the last name lookup of ctn_create
  int terminus_socket;
  int connection_socket;  // its owner may wait on it (line multiplexer)
  char* sndbuf;
  int sndbuf_len;
  int sndbuf_free;
  char* sndbuf_pos;
  uint16_t perms;
  int nowait_mark;
  int loopback_default;  // made with no host: the terminus stands on loopback (see active_open)
  // Input read ahead of the reader: one receive takes what the socket holds, and the small
  // reads of a call's datums are served from it.
  char* rcvbuf;
  int rcvbuf_start;
  int rcvbuf_end;
};

// Bytes a line has read ahead on this socket and not handed out yet: input waiting that poll(2)
// no longer sees. Whoever waits on a line's socket asks this first.
int ctn_buffered_input(int socket);

struct ctn_go : seed_go {
  void (*passive_open)(ctn* self);
  void (*active_open)(ctn* self, const char* protocol, const char* foreign_processor_id,
                      const char* foreign_terminus_id);
  void (*terminus_ids)(ctn* self, const char** protocol, const char** local_processor_id,
                       const char** local_terminus_id);
  int (*read)(ctn* self, int nowait, void* buffer, int n);
  int (*write)(ctn* self, int nowait, const void* buffer, int n);
  void (*flush)(ctn* self);
  int (*input_pending)(ctn* self);
  void (*close)(ctn* self, int perms);
  int (*perms_granted)(ctn* self);  // 1 when both reading and writing are granted
};

struct ctn : seed {
  ctn_go* go() const { return static_cast<ctn_go*>(go_); }
  ctn_pd* pdata() const { return static_cast<ctn_pd*>(pdata_); }
};

extern seed_classdesc_t ctn_classdesc;

ctn* ctn_create(const char* processor_id, const char* terminus_id);
ctn* ctn_new();
int ctn_initclass();
int ctn_initobj(ctn* self);
int ctn_finalizeobj(ctn* self);

int sock_init();
void sock_term();
int sock_errno();
