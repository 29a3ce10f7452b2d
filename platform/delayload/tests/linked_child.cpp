// Run as a child that links the back library itself, so that it is loaded at start (and, coming
// first in the lookup order, answers the program's calls itself): the load finds that copy,
// loads no second one, and runs the back's load hook once.
#include "toy/toy.h"

#include <cstdio>
#include <cstring>
#include <link.h>

namespace {
int copiesOfTheBack() {
  int n = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* count) {
        if (std::strstr(info->dlpi_name, "libdelaytoy_back.so")) ++*static_cast<int*>(count);
        return 0;
      },
      &n);
  return n;
}
}  // namespace

int main() {
  toy::Counter c(1);
  c.add(2);
  bool ok = c.value() == 3 && !toy::backLoaded();
  toy::loadBack();
  ok = ok && toy::backLoaded() && copiesOfTheBack() == 1 && toy::greet("b") == "hello, b" + std::string(40, '!');
  std::printf("%s loads=%d\n", ok ? "ok" : "wrong", toy::onLoadCount());
  return ok ? 0 : 1;
}
