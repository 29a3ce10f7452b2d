// A definition file of any content read for the class Knob: it is read or refused with a
// toolkit error id, never more.
#include "partapi/part_interface.h"

#include "corvel/application.h"
#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    const std::string& d = vant::testing::fuzzDirectory("partapi_pkw_fuzz");
    vant::testing::useFuzzHome(d);
    return d;
  }();
  std::string path = dir + "/fuzz.pkw";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    VendaraPartInterface part("Knob", path, "knob", 0);
    // What was read stays within its lists.
    for (unsigned long i = 1; i <= part.numberOfAttributes(); ++i)
      if (!part.attribute(i) || part.attribute(i)->asString().empty()) __builtin_trap();
    (void)part.getGUIPersistentAttributeNameList(9999);
    VendaraPartInterface copy(part);
  } catch (const corvel::IException& e) {
    if (e.errorId() < 700 || e.errorId() > 797) __builtin_trap();
  }
  return 0;
}
