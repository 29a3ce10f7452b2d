// A toy front/back pair for the delay-load tests: every function here is defined in the back
// (libdelaytoy_back) unless its comment says "front".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace toy {

int frontTwice(int x);  // front: the back calls it
bool backLoaded();      // front: the generated query
void loadBack();        // front: the generated explicit load

struct Big {
  long v[8];
};
Big makeBig(long seed);  // returned through a hidden pointer
std::string greet(const std::string& who);
// Twelve integers and ten doubles: six and two of them on the stack.
double weigh(long a0, long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8,
             long a9, long a10, long a11, double d0, double d1, double d2, double d3, double d4,
             double d5, double d6, double d7, double d8, double d9);
double sumDoubles(int n, ...);  // n doubles: al counts the vector registers
int backUsesFront(int x);       // frontTwice(x) + 1
int onLoadCount();              // how often the back's load hook ran
std::string hookSaw();          // what the hook got from greetFromFront("hook")
std::string greetFromFront(const std::string& who);  // front: greet(who), through the stub
[[noreturn]] void fail(int code);  // throws Error

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what);
  ~Error() override;  // front: the key function, so typeinfo and vtable are the front's
  int code() const { return code_; }

 private:
  int code_;
};

class Counter {
 public:
  explicit Counter(int start);
  ~Counter();
  void add(int n);
  int value() const;
  std::size_t steps() const;

 private:
  int start_;
  std::vector<int> steps_;
};

class Shape {
 public:
  explicit Shape(std::string name);
  virtual std::string kind() const;  // front: the key function
  virtual double area() const;
  virtual ~Shape();
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
std::string describe(const Shape& s);  // "name kind area", through the virtuals

class Named {
 public:
  virtual std::string label() const;  // front: the key function
  virtual ~Named();                   // front
  virtual Named* self();              // front: this
};

// Named lies after Shape: its overrides are reached through non-virtual thunks.
class Both : public Shape, public Named {
 public:
  explicit Both(double side);
  virtual int sides() const;  // front: the key function
  double area() const override;
  std::string label() const override;
  ~Both() override;
  // Through Named, reached by a thunk that adjusts the result too (a covariant return thunk).
  Both* self() override;

 private:
  double side_;
};

}  // namespace toy
