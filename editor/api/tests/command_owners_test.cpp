// The commands built above the command language: in the engine each word runs the handler of
// the layer that does its work, installed there at start in place of the table's stand-in.
#include "commands/tables.h"

#include <gtest/gtest.h>

extern "C" {
int qlload(DocView*, char*);
int qlsave(DocView*, char*);
int qlsaveall(DocView*, char*);
int qlql(DocView*, char*);
int qlprint(DocView*, char*);
int qlprc(DocView*, char*);
int qlprgml(DocView*, char*);
int qlprql(DocView*, char*);
int qlprrexx(DocView*, char*);
int qlunlink(DocView*, char*);
int qlget(DocView*, char*);
}

namespace {

TEST(CommandOwners, EachWordRunsItsOwnersHandlerWithTheTablesFlags) {
  const struct {
    const char* command;
    QlHandler handler;
    int viewless;
  } owned[] = {{"LOAD", qlload, 0},     {"SAVE", qlsave, 0},     {"SAVEALL", qlsaveall, 1},
               {"QL", qlql, 1},         {"PRINT", qlprint, 1},   {"PRC", qlprc, 0},
               {"PRGML", qlprgml, 0},   {"PRQL", qlprql, 0},     {"PRREXX", qlprrexx, 0},
               {"UNLINK", qlunlink, 1}, {"GET", qlget, 0}};
  for (const auto& o : owned) {
    int i = keywordlookup(KW_COMMANDS, o.command, kKeywordCounts[KW_COMMANDS]);
    ASSERT_GE(i, 0) << o.command;
    EXPECT_EQ(comtab[i].handler, o.handler) << o.command;
    EXPECT_EQ(comtab[i].viewless, o.viewless) << o.command;
    EXPECT_EQ(comtab[i].wordLimit, -1) << o.command;
  }
}

}  // namespace
