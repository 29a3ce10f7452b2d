// Window titles of views and whether a view still exists.
#include "command_fixture.h"
#include "files/views.h"

namespace commandtest {
namespace {

// Checks the title that qulsettitle builds from the instance name, file name, view name and
// changed mark, and CheckView's answer for a live, a null and an unknown view.
class Views : public CommandTest {};

TEST_F(Views, TheTitleNamesTheInstanceTheFileAndTheView) {
  const std::string instance = root->instanceName ? root->instanceName : "";
  DocView* v = make({"a"}, "/home/u/prog.cbl");
  EXPECT_EQ(qulsettitle(v), 1);
  EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/prog.cbl");
  EXPECT_TRUE(v->viewFlags1 & VIEW1_TITLE);

  ASSERT_EQ(qlqli(v, "SET VIEWNAME 2"), 0);
  qulsettitle(v);
  EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/prog.cbl: 2");
  // The flag is set directly here, so windowTitle keeps its old text until qulsettitle runs again.
  v->document->docOptions3 |= DOC3_CHANGED;
  qulsettitle(v);
  EXPECT_EQ(std::string(v->windowTitle), instance + " - /home/u/prog.cbl: 2   *");

  DocView* untitled = make({"b"}, "");
  qulsettitle(untitled);
  EXPECT_EQ(std::string(untitled->windowTitle),
            instance + " - Untitled Document " + std::to_string(untitled->document->docNum));
  EXPECT_EQ(qulsettitle(nullptr), 0);
}

TEST_F(Views, CheckViewTellsWhetherTheViewStillExists) {
  DocView* v = make({"a"});
  EXPECT_EQ(CheckView(v), 1);
  EXPECT_EQ(CheckView(nullptr), 1);
  // This view was never linked to a document, so it counts as gone, whereas null counts as
  // existing.
  DocView stranger{};
  EXPECT_EQ(CheckView(&stranger), 0);
}

}  // namespace
}  // namespace commandtest
