// Network opaque datum: counted bytes.
#include "transport/r7knetop.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
netopaq_go netopaq_table;
bool netopaq_ready = false;

// A received length is only a claim of the peer: the buffer grows as the bytes really arrive,
// so a huge length costs no more memory than the bytes that came.
constexpr int32_t kReadChunk = 64 * 1024;

bool grow_iobuffer(netopaq_pd* p, int64_t wanted) {
  if (wanted <= p->iocapacity) return true;
  int32_t offset = static_cast<int32_t>(p->cursor - p->iobuffer);
  char* grown = static_cast<char*>(std::realloc(p->iobuffer, static_cast<size_t>(wanted)));
  if (!grown) return false;
  p->iobuffer = grown;
  p->cursor = grown + offset;
  p->iocapacity = wanted;
  return true;
}

void free_owned_data(netopaq_pd* p) {
  if (p->owns && *p->data_ref) {
    std::free(*p->data_ref);
    *p->data_ref = nullptr;
  }
}

char* netopaq_take_buffer(netopaq* self) { return self->pdata()->iobuffer; }
char* netopaq_send_buffer(netopaq* self) { return self->pdata()->iobuffer; }
char* netopaq_data(netopaq* self) { return *self->pdata()->data_ref; }
int32_t netopaq_length(netopaq* self) { return *self->pdata()->length_ref; }

int netopaq_write(netdatum* d, int nowait, ctn* line) {
  SEED_ROUTINE;
  auto* self = static_cast<netopaq*>(d);
  netopaq_pd* p = self->pdata();
  if (p->nbytes_unread != 0) {
    SEED_RAISE(self, "write", 1,
               "detected failure to satisfy the entrypoint precondition self->pdata->nbytes_unread "
               "== 0");
    return 0;
  }
  int32_t n;
  if (p->nbytes_unwritten > 0) {
    n = p->nbytes_unwritten;
    p->nbytes_unwritten = 0;
  } else {
    netdatum_write_typeid(p->type_id, line);
    int32_t length = *p->length_ref;
    uint32_t wire = htonl(static_cast<uint32_t>(length));
    if (line->go()->write(line, 0, &wire, 4) < 4) {
      SEED_RAISE(self, "write", 2,
                 "detected failure to satisfy the internal condition nbytes_written == sizeof(int)");
      return 0;
    }
    if (length < 0) {
      SEED_RAISE(self, "write", 2,
                 "detected failure to satisfy the internal condition nbytes_outstanding >= 0");
      return 0;
    }
    if (length == 0) return 0;
    const char* data = *p->data_ref;
    if (!data) {
      SEED_RAISE(self, "write", 2, "detected failure to satisfy the internal condition data != NULL");
      return 0;
    }
    std::free(p->iobuffer);
    p->iobuffer = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!p->iobuffer) {
      std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                    "can't allocate iobuffer - %s", std::strerror(errno));
      SEED_RAISE(self, "write", 2, seed_exc_descrip_buf);
      return 0;
    }
    p->iocapacity = length;
    std::memcpy(p->iobuffer, data, static_cast<size_t>(length));
    p->total = length;
    p->cursor = self->go()->send_buffer(self);
    n = length;
  }
  int m = line->go()->write(line, nowait, p->cursor, n);
  if (m < n) {
    p->cursor += m;
  } else {
    std::free(p->iobuffer);
    p->iobuffer = p->cursor = nullptr;
    p->iocapacity = 0;
  }
  p->nbytes_unwritten = n - m;
  return p->nbytes_unwritten;
}

int netopaq_read(netdatum* d, int nowait, ctn* line) {
  SEED_ROUTINE;
  auto* self = static_cast<netopaq*>(d);
  netopaq_pd* p = self->pdata();
  if (p->nbytes_unwritten != 0) {
    SEED_RAISE(self, "read", 1,
               "detected failure to satisfy the entrypoint precondition "
               "self->pdata->nbytes_unwritten == 0");
    return 0;
  }
  int32_t n;
  if (p->nbytes_unread > 0) {
    n = p->nbytes_unread;
    p->nbytes_unread = 0;
  } else {
    uint32_t wire = 0;
    if (line->go()->read(line, 0, &wire, 4) < 4) {
      SEED_RAISE(self, "read", 2,
                 "detected failure to satisfy the internal condition nbytes_read == sizeof(int)");
      return 0;
    }
    int32_t length = static_cast<int32_t>(ntohl(wire));
    *p->length_ref = length;
    if (length < 0) {
      SEED_RAISE(self, "read", 2,
                 "detected failure to satisfy the internal condition nbytes_outstanding >= 0");
      return 0;
    }
    if (length > NETOPAQ_MAX_LENGTH) {
      SEED_RAISE(self, "read", 2,
                 "detected failure to satisfy the internal condition nbytes_outstanding <= "
                 "NETOPAQ_MAX_LENGTH");
      return 0;
    }
    if (length == 0) {
      free_owned_data(p);
      *p->data_ref = nullptr;
      return 0;
    }
    std::free(p->iobuffer);
    p->iobuffer = p->cursor = nullptr;
    p->iocapacity = 0;
    if (!grow_iobuffer(p, length < kReadChunk ? length : kReadChunk)) {
      std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                    "can't allocate iobuffer - %s", std::strerror(errno));
      SEED_RAISE(self, "read", 2, seed_exc_descrip_buf);
      return 0;
    }
    p->total = length;
    n = length;
  }
  int32_t m = 0;
  while (m < n) {
    int32_t offset = static_cast<int32_t>(p->cursor - p->iobuffer);
    int32_t room = static_cast<int32_t>(p->iocapacity - offset);
    if (room == 0) {
      int64_t want = p->iocapacity > p->total / 2 ? p->total : p->iocapacity * 2;
      if (!grow_iobuffer(p, want)) {
        p->nbytes_unread = n - m;
        std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                      "can't allocate iobuffer - %s", std::strerror(errno));
        SEED_RAISE(self, "read", 2, seed_exc_descrip_buf);
        return 0;
      }
      room = static_cast<int32_t>(p->iocapacity - offset);
    }
    int32_t ask = n - m < room ? n - m : room;
    int got = line->go()->read(line, nowait, p->cursor, ask);
    if (got <= 0) break;
    p->cursor += got;
    m += got;
    if (nowait && got < ask) break;
  }
  if (m >= n) {
    // One byte more than the payload, always 0: a text from a peer that left out its NUL can
    // then not lead a reader past the buffer. The length stays what the wire said.
    if (p->iocapacity < int64_t(p->total) + 1 && !grow_iobuffer(p, int64_t(p->total) + 1)) {
      p->nbytes_unread = 0;
      std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                    "can't allocate iobuffer - %s", std::strerror(errno));
      SEED_RAISE(self, "read", 2, seed_exc_descrip_buf);
      return 0;
    }
    p->iobuffer[p->total] = '\0';
    free_owned_data(p);
    *p->data_ref = self->go()->take_buffer(self);
    *p->length_ref = p->total;
    p->iobuffer = p->cursor = nullptr;
    p->iocapacity = 0;
  }
  p->nbytes_unread = n - m;
  return p->nbytes_unread;
}

int netopaq_equal(seed* self, seed* other) {
  return seed_unimplemented_equal("r7knetop", self, other);
}
}  // namespace

seed_classdesc_t netopaq_classdesc = {&netdatum_classdesc, &netopaq_table};

void netopaq_inherit(netopaq_go* child, size_t) {
  netopaq_initclass();
  seed_inherit_table(child, &netopaq_table, sizeof(netopaq_go));
}

int netopaq_initclass() {
  if (netopaq_ready) return 0;
  netdatum_inherit(&netopaq_table, sizeof netopaq_table);
  netopaq_table.class_name = "netopaq";
  netopaq_table.equal = netopaq_equal;
  netopaq_table.pdata_size = sizeof(netopaq_pd);
  netopaq_table.finalizeobj = [](seed* s) { return netopaq_finalizeobj(static_cast<netopaq*>(s)); };
  netopaq_table.read = netopaq_read;
  netopaq_table.write = netopaq_write;
  netopaq_table.take_buffer = netopaq_take_buffer;
  netopaq_table.send_buffer = netopaq_send_buffer;
  netopaq_table.data = netopaq_data;
  netopaq_table.length = netopaq_length;
  netopaq_ready = true;
  return 0;
}

int netopaq_initobj(netopaq* self) {
  netdatum_initobj(self);
  netopaq_pd* p = self->pdata();
  p->data = nullptr;
  p->data_ref = &p->data;
  p->owns = 1;
  p->length = 0;
  p->length_ref = &p->length;
  p->nbytes_unread = p->nbytes_unwritten = 0;
  p->iobuffer = p->cursor = nullptr;
  p->total = 0;
  p->iocapacity = 0;
  return 0;
}

int netopaq_finalizeobj(netopaq* self) {
  netopaq_pd* p = self->pdata();
  if (p->owns && p->data_ref == &p->data) {
    std::free(p->data);
    p->data = nullptr;
  }
  std::free(p->iobuffer);
  p->iobuffer = p->cursor = nullptr;
  return netdatum_finalizeobj(self);
}

netopaq* netopaq_new() {
  netopaq_initclass();
  auto* d = static_cast<netopaq*>(seed_alloc_object(&netopaq_table, "netopaq_new"));
  if (!d) return nullptr;
  netopaq_initobj(d);
  return d;
}

netopaq* netopaq_create_by_val(const void* bytes, int32_t length, int16_t type_id) {
  netopaq* d = netopaq_new();
  if (!d) return nullptr;
  netopaq_pd* p = d->pdata();
  p->type_id = type_id;
  p->length = length;
  if (length > 0 && bytes) {
    p->data = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!p->data) {
      seed_log("netopaq_create_by_val: can't allocate host opaque - %s", std::strerror(errno));
      d->go_->destroy(d);
      errno = 2;
      return nullptr;
    }
    std::memcpy(p->data, bytes, static_cast<size_t>(length));
  }
  return d;
}

netopaq* netopaq_create_by_addr(char** data_variable, int32_t* length_variable, int16_t type_id) {
  netopaq* d = netopaq_new();
  if (!d) return nullptr;
  netopaq_pd* p = d->pdata();
  p->type_id = type_id;
  p->owns = 0;
  if (data_variable) p->data_ref = data_variable;
  if (length_variable) p->length_ref = length_variable;
  return d;
}
