/*
 * Supplies the half linked at start: plain functions, members that anchor vtables, and wrappers
 * over the generated load calls.
 */
#include "toy.h"

#include "delaytoy_front_delay.h"

namespace toy {

int frontTwice(int x) { return 2 * x; }
// Asks without loading: the tests expect false until a back function is called.
bool backLoaded() { return delaytoy_front_delay_loaded(); }
void loadBack() { delaytoy_front_delay_load(); }
std::string greetFromFront(const std::string& who) { return greet(who); }

Error::~Error() = default;
std::string Shape::kind() const { return "shape"; }
std::string Named::label() const { return "unnamed"; }
Named::~Named() = default;
Named* Named::self() { return this; }
int Both::sides() const { return 4; }

}  // namespace toy
