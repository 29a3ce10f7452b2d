// A persistent string of any content restored into the knob part: every value and link read
// stays within the string.
#include "partapi/part_interface.h"
#include "partapi/parts.h"

#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace {
// Every attribute here is PERSISTENT, so a restore has long, unsigned and string values to fill.
const char* kKnob =
    "// pkw part Knob icanvas\n// PKW CATALOGPAGEID 1\n// PKW DESCRIPTIONID 1\n// PKW PREFIXID 1\n"
    "// PKW ICONID 1\n// PKW HELPID 1\n// PKW NOTEBOOKTITLEID 1\n// PKW NOTEBOOKTABTEXTID 1\n"
    "// PKW CURRENTVERSION 2\n// PKW PREVIOUSVERSION 1\n// PKW STARTATTRIBUTES VERSION 2\n"
    "// PKW ATTRIBUTE HEIGHT LONG GET PERSISTENT\n// PKW ATTRIBUTE WIDTH LONG GET PERSISTENT\n"
    "// PKW ATTRIBUTE LEFT LONG GET PERSISTENT\n// PKW ATTRIBUTE BOTTOM LONG GET PERSISTENT\n"
    "// PKW ATTRIBUTE VISIBLE UNSIGNEDLONG GET PERSISTENT\n// PKW ATTRIBUTE SHADE STRING GET PERSISTENT\n"
    "// PKW ATTRIBUTE FONT STRING GET PERSISTENT\n// PKW ATTRIBUTE NOTE STRING GET PERSISTENT\n"
    "// PKW NOTEBOOKPAGES FONT\n// PKW ENDATTRIBUTES VERSION 2\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and never deleted, so later inputs reuse one part type. The temporary
  // stream closes at the end of its statement, so the file is complete before the constructor
  // reads it.
  static VendaraPartInterface* part = [] {
    const std::string& d = vant::testing::fuzzDirectory("partapi_restore_fuzz");
    vant::testing::useFuzzHome(d);
    std::ofstream(d + "/knob.pkw") << kKnob;
    return new VendaraPartInterface("Knob", d + "/knob.pkw", "knob", 0);
  }();
  PVendaraPart p(part);
  // The input has no terminator; the copy adds one. A zero byte ends what restore sees, yet size()
  // still counts the rest.
  std::string text(reinterpret_cast<const char*>(data), size);
  p.restore(text.c_str());
  // Positions start at 1. With empty input the default "?" passes, as 1 is not above 0 + 8.
  for (unsigned long i = 1; i <= p.numberOfPersistentAttributes(); ++i)
    if (p.persistentAttribute(i)->stringValue().size() > text.size() + 8) __builtin_trap();
  // Empty input must leave no links.
  if (p.getNumberOfActionLinks() > text.size()) __builtin_trap();
  return 0;
}
