// The files' test program starts the editor as far as the command language, which leaves the
// document and view switches out of the model's hook table; lexinit puts them there in the
// engine. (The file commands install their rows in the command table themselves.)
#include "files/commands.h"

#include <gtest/gtest.h>

namespace {
class FileHooks : public ::testing::Environment {
 public:
  void SetUp() override { lexfillfilehooks(modelhooks); }
};
::testing::Environment* const kFileHooks = ::testing::AddGlobalTestEnvironment(new FileHooks);
}  // namespace
