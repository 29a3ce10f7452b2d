#pragma once
#include <string>

namespace vant::testing {
// The fresh temporary directory that this test process uses as HOME; the XDG directories
// (config, state, data, cache, runtime) lie below it.
const std::string& homeDir();
}
