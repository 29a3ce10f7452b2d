/*
 * Does small, checkable work for the delay-load tests, so that a damaged argument, a wrong
 * dispatch or a second load shows in a result. The load hook counts its runs and keeps a greeting
 * fetched through the front, which onLoadCount and hookSaw report. The classes share their members
 * with the front, so describe and its virtual calls cross between both halves.
 */
#include "toy.h"

#include <cstdarg>
#include <utility>

namespace {
int g_loads = 0;
std::string g_hookSaw;
}  // namespace

// Runs before any other thread may call into the back; may itself call through the stubs.
extern "C" void delaytoy_back_on_load() {
  ++g_loads;
  g_hookSaw = toy::greetFromFront("hook");
}

namespace toy {

Big makeBig(long seed) {
  Big b{};
  for (long i = 0; i < 8; ++i) b.v[i] = seed * 10 + i;
  return b;
}

// The forty marks push the result past the usual inline buffer of std::string, onto the heap.
std::string greet(const std::string& who) { return "hello, " + who + std::string(40, '!'); }

double weigh(long a0, long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8,
             long a9, long a10, long a11, double d0, double d1, double d2, double d3, double d4,
             double d5, double d6, double d7, double d8, double d9) {
  const long a[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11};
  const double d[] = {d0, d1, d2, d3, d4, d5, d6, d7, d8, d9};
  double sum = 0;
  // Weighting by position makes swapped arguments change the sum: 1 to 12 give 650 here, and 0.5
  // to 9.5 add 357500 below.
  for (int i = 0; i < 12; ++i) sum += static_cast<double>(a[i]) * (i + 1);
  for (int i = 0; i < 10; ++i) sum += d[i] * (i + 1) * 1000;
  return sum;
}

double sumDoubles(int n, ...) {
  va_list ap;
  va_start(ap, n);
  double sum = 0;
  // Reads exactly n doubles, so the caller must pass that many, as doubles and not integers.
  for (int i = 0; i < n; ++i) sum += va_arg(ap, double) * (i + 1);
  va_end(ap);
  return sum;
}

int backUsesFront(int x) { return frontTwice(x) + 1; }
int onLoadCount() { return g_loads; }
std::string hookSaw() { return g_hookSaw; }
void fail(int code) { throw Error(code, "failed with " + std::to_string(code)); }

Error::Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

Counter::Counter(int start) : start_(start) {}
Counter::~Counter() = default;
void Counter::add(int n) { steps_.push_back(n); }
int Counter::value() const {
  int v = start_;
  for (int s : steps_) v += s;
  return v;
}
std::size_t Counter::steps() const { return steps_.size(); }

Shape::Shape(std::string name) : name_(std::move(name)) {}
double Shape::area() const { return 0; }
Shape::~Shape() = default;
std::string describe(const Shape& s) {
  // The cast drops any fraction, so an area of 9.0 prints as "9".
  return s.name() + " " + s.kind() + " " + std::to_string(static_cast<int>(s.area()));
}

Both::Both(double side) : Shape("both"), side_(side) {}
double Both::area() const { return side_ * side_; }
std::string Both::label() const { return "both of side " + std::to_string(static_cast<int>(side_)); }
Both::~Both() = default;
Both* Both::self() { return this; }

}  // namespace toy
