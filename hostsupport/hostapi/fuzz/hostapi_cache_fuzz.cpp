// A cache file of any content read by the reading rules, and a cached system-value receiver of
// any content copied into the callers' buffers.
#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    const std::string& d = vant::testing::fuzzDirectory("hostapi_cache_fuzz");
    vant::testing::useFuzzHome(d);
    return d;
  }();
  std::string path = dir + "/LIBL.SRV";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string list;
  if (hostapi::readCache(path, list) == 0 && list.size() + 32 != size) __builtin_trap();
  char cursym[2], decfmt[2], igc[2], date[7], datfmt[4], datsep[2], timsep[2];
  char* const outputs[7] = {cursym, decfmt, igc, date, datfmt, datsep, timsep};
  hostapi::systemValuesFrom(data, size, outputs);
  return 0;
}
