// Run as a child, linked to a front whose back cannot be bound: the first call must abort.
#include "toy/toy.h"

#include <cstdio>

int main() {
  std::puts(toy::greet("nobody").c_str());
  return 0;
}
