// Run as a child, a fresh process each time: two threads make the first calls into the back at
// once, through two different stubs. Prints "ok loads=N" when both got the right answer.
#include "toy/toy.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

int main() {
  if (toy::backLoaded()) {
    std::puts("loaded before the first call");
    return 1;
  }
  std::atomic<int> ready{0};
  auto together = [&ready] {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
  };
  std::string greeting;
  int value = 0;
  std::thread a([&] {
    together();
    greeting = toy::greet("a");
  });
  std::thread b([&] {
    together();
    toy::Counter c(5);
    c.add(2);
    value = c.value();
  });
  a.join();
  b.join();
  bool ok = greeting == "hello, a" + std::string(40, '!') && value == 7 && toy::backLoaded();
  std::printf("%s loads=%d\n", ok ? "ok" : "wrong", toy::onLoadCount());
  return ok ? 0 : 1;
}
