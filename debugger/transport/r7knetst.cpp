// Network string datum: an opaque that carries a text with its NUL.
#include "transport/r7knetst.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
netopaq_go netstr_table;
bool netstr_ready = false;

int netstr_equal(seed* self, seed* other) { return seed_unimplemented_equal("r7knetst", self, other); }
}  // namespace

seed_classdesc_t netstr_classdesc = {&netopaq_classdesc, &netstr_table};

int netstr_initclass() {
  if (netstr_ready) return 0;
  netopaq_inherit(&netstr_table, sizeof netstr_table);
  netstr_table.class_name = "netstr";
  netstr_table.equal = netstr_equal;
  netstr_table.finalizeobj = [](seed* s) { return netstr_finalizeobj(static_cast<netstr*>(s)); };
  netstr_ready = true;
  return 0;
}

int netstr_initobj(netstr* self) { return netopaq_initobj(self); }

int netstr_finalizeobj(netstr* self) { return netopaq_finalizeobj(self); }

netstr* netstr_new() {
  netstr_initclass();
  auto* d = static_cast<netstr*>(seed_alloc_object(&netstr_table, "netstr_new"));
  if (!d) return nullptr;
  netstr_initobj(d);
  return d;
}

netstr* netstr_create_by_val(const char* text, int16_t type_id) {
  netstr* d = netstr_new();
  if (!d) return nullptr;
  netopaq_pd* p = d->pdata();
  p->type_id = type_id;
  if (text) {
    size_t n = std::strlen(text) + 1;
    p->data = static_cast<char*>(std::malloc(n));
    if (!p->data) {
      seed_log("netstr_create_by_val: can't allocate host string - %s", std::strerror(errno));
      d->go_->destroy(d);
      errno = 2;
      return nullptr;
    }
    std::memcpy(p->data, text, n);
    p->length = static_cast<int32_t>(n);
  }
  return d;
}

netstr* netstr_create_by_addr(char** text_variable, int32_t* length_variable, int16_t type_id) {
  netstr* d = netstr_new();
  if (!d) return nullptr;
  netopaq_pd* p = d->pdata();
  p->type_id = type_id;
  p->owns = 0;
  if (text_variable) p->data_ref = text_variable;
  if (length_variable) p->length_ref = length_variable;
  return d;
}
