// The member-attribute sidecar as hostreq reads it: the input, after its first line, is the
// sidecar of a file of our own; the first line names an attribute and its new value
// ("NAME=VALUE"). Every attribute the sidecar gives must read back after an update of another
// one, and the updated one must read back as set.
#include "extattr.h"
#include "toolset/hostreq.h"

#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {
namespace td = toolset::detail;
std::string dir, file;

void setUp() {
  // Every name the code may write or remove lies in a directory made here.
  dir = vant::testing::fuzzDirectory("sidecar-fuzz");
  file = dir + "/member.rpg";
  std::ofstream(file) << "source\n";
  td::forceSidecar(true);
}

void writeWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  std::string first = nl == std::string::npos ? input : input.substr(0, nl);
  std::string sidecar = nl == std::string::npos ? std::string() : input.substr(nl + 1);
  writeWhole(td::sidecarPath(file), sidecar);

  size_t eq = first.find('=');
  std::string name = first.substr(0, eq), value = eq == std::string::npos ? "" : first.substr(eq + 1);

  // What the sidecar holds now, for the names it mentions.
  // (The first 16 of them: each look-up reads the whole sidecar.)
  std::map<std::string, std::string> before;
  for (size_t at = 0; at < sidecar.size() && before.size() < 16;) {
    size_t end = sidecar.find('\n', at);
    if (end == std::string::npos) end = sidecar.size();
    std::string line = sidecar.substr(at, end - at);
    at = end + 1;
    size_t e = line.rfind('=');
    if (e == std::string::npos || e == 0) continue;
    std::string k = line.substr(0, e), v;
    if (td::getAttribute(file, k, v) == ADE_RC_OK) before[k] = v;
  }

  int rc = td::setAttributes(file, {{name, value}});
  if (rc == ADE_RC_OK) {
    std::string got;
    int back = td::getAttribute(file, name, got);
    if (value.empty() ? back != ADE_RC_NOT_FOUND : (back != ADE_RC_OK || got != value)) std::abort();
    for (const auto& [k, v] : before) {
      if (k == name) continue;
      if (td::getAttribute(file, k, got) != ADE_RC_OK || got != v) std::abort();
    }
  }
  std::error_code ec;
  std::filesystem::remove(td::sidecarPath(file), ec);
  return 0;
}
