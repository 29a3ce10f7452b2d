// A registration table of any content: read or refused with PyxExBadRegTable, never more.
#include "partlist/pyx.h"
#include "partlist/registry.h"

#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    const std::string& d = vant::testing::fuzzDirectory("partlist_table_fuzz");
    vant::testing::useFuzzHome(d);
    return d;
  }();
  std::string path = dir + "/fuzz.tbl";
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before the registry opens the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Only the refusal of a bad table is expected. Any other exception leaves the function and
  // counts as a finding.
  try {
    VendorRegistry r(path);
    (void)r.cppClassNames();
    (void)r.vendorPartInfo();
    for (unsigned long i = 1; i <= r.numberOfEntries(); ++i) (void)r.dllNameOf(r.entry(i)->className().c_str());
  } catch (const PyxExBadRegTable&) {
  }
  return 0;
}
