// The dialogs' test program starts the editor as far as the command language, which leaves the
// file commands out of the hook table; the dialogs load and save profiles through them, so they
// are put there as lexinit puts them in the engine.
#include "files/commands.h"

#include <gtest/gtest.h>

namespace {
class FileCommands : public ::testing::Environment {
 public:
  void SetUp() override { lexfillfilehooks(modelhooks); }
};
::testing::Environment* const kFileCommands =
    ::testing::AddGlobalTestEnvironment(new FileCommands);
}  // namespace
