// The find and change, filter, line, date, mark, entry, command and compare dialogs: the
// commands they issue, as strings, and what they keep in the settings store.
#include "command_fixture.h"

#include "commands/dialog_settings.h"
#include "commands/handlers.h"
#include "commands/setquery/settings_store.h"
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_common.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/find_dialog.h"
#include "window/event_window.h"
#include "dialogs/line_dialogs.h"
#include "platform/system/profile_store.h"
#include "window/system.h"

#include <corvel/application.h>
#include <corvel/dialogs.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using corvel::testkit::enterField;

// The view that shown() hands to the dialogs as the current one. Null stands for having no view
// window, which FindWithoutAViewWindowSaysSo relies on. A test sets it before it opens the find
// dialog.
DocView* shownView = nullptr;
DocView* shown() { return shownView; }

// Gives a test its own settings directory and a freshly opened store, so that histories and
// options written by one test can't show up in another. TearDown undoes this in the reverse sense:
// the store is closed before its directory and the environment variable go.
class WorkingDialogs : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    // A settings store of the test's own.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // the setenv below.
    savedConfig_ = old ? old : "";
    // Kept apart from the text, since a variable that was unset and one that was set to nothing
    // both leave savedConfig_ empty. TearDown needs the difference to choose between setenv and
    // unsetenv.
    hadConfig_ = old != nullptr;
    // The process id and the test's name go into the directory name, so that test processes
    // running side by side don't share a store.
    config_ = fs::temp_directory_path() /
              ("fdlg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(config_);
    fs::create_directories(config_);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // The variable must be set by now: closing and reopening is what moves the store to the new
    // directory. The find and filter settings are held in memory as well, so they are reset
    // separately, after the store has been changed.
    editorsettings::close();
    editorsettings::open();
    findsettingsforget();
    filtersettings() = FilterSettings{};
    setdialogcurrentviewsource(shown);
  }
  void TearDown() override {
    // Taken back before the view pointer is cleared and the base class tears down, so that a
    // dialog can't ask this fixture for a view any more.
    setdialogcurrentviewsource(nullptr);
    shownView = nullptr;
    editorsettings::close();
    findsettingsforget();
    if (hadConfig_)
      ::setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_);
    // FindSelectionSearchesTheBlocksText writes a block straight into rp. It is cleared before the
    // base TearDown, so that rp keeps no pointer to that test's document or element.
    if (rp) {
      rp->blockType = 0;
      rp->blockDocument = nullptr;
      rp->blockFirst = rp->blockLast = nullptr;
    }
    CommandTest::TearDown();
  }
  // Fetched anew on each call, because tests close and reopen the store. It dereferences the
  // pointer unchecked, so the store must be open.
  static platform::system::ProfileStore& store() { return *editorsettings::store(); }
  // A null lastCommand becomes an empty string, since building a std::string from null is
  // undefined.
  static std::string last() { return rp->lastCommand ? rp->lastCommand : ""; }
  static int set(DocView* v, const std::string& what) { return lexcall(v, "SET", what.c_str()); }

 private:
  fs::path config_;
  std::string savedConfig_;
  bool hadConfig_ = false;
};

// The cases run in order on the same settings, and a refused one must leave the answer of the case
// before it. "40 10" is taken and answered in ascending order as "10 40", and the three refused
// column settings after it still answer "10 40".
TEST_F(WorkingDialogs, FindOptionsAnswerAndRefuseAsTheItemsSay) {
  DocView* v = make({"a"});
  EXPECT_EQ(queryFindOptions(), "CANCEL FORWARD HISTORY SHIFT WRAP SCOPE=CURRENT");
  struct Case {
    const char* set;
    // The loop compares a refusal just by its sign, so -2 and -3 in the table count the same here.
    int rc;  // 0 taken, else refused
    int item;
    const char* answer;
  } cases[] = {
      {"FIND.COLUMNNUMS 40 10", 0, FINDITEM_COLUMNNUMS, "10 40"},
      {"FIND.COLUMNNUMS 0 10", -3, FINDITEM_COLUMNNUMS, "10 40"},
      {"FIND.COLUMNNUMS 1 2500", -3, FINDITEM_COLUMNNUMS, "10 40"},
      {"FIND.COLUMNNUMS 5", -3, FINDITEM_COLUMNNUMS, "10 40"},
      {"FIND.HISTORYSIZE 26", -3, FINDITEM_HISTORYSIZE, "10"},
      {"FIND.HISTORYSIZE 3", 0, FINDITEM_HISTORYSIZE, "3"},
      {"FIND.SCOPE  SELECTION ", 0, FINDITEM_SCOPE, "SELECTION"},
      {"FIND.SCOPE SELECTIONS", -3, FINDITEM_SCOPE, "SELECTION"},
      {"FIND.SCOPE AL", -3, FINDITEM_SCOPE, "SELECTION"},
      {"FIND.SCOPE all", -3, FINDITEM_SCOPE, "SELECTION"},
      {"FIND.CASE ANY", -2, FINDITEM_CASE, "OFF"},
      {"FIND.CASE INVERSE", 0, FINDITEM_CASE, "ON"},
      {"FIND.FINDSTRING two  words", 0, FINDITEM_FINDSTRING, "two  words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    int rc = set(v, c.set);
    if (c.rc == 0)
      EXPECT_EQ(rc, 0);
    else
      EXPECT_LT(rc, 0);
    EXPECT_EQ(queryFindOption(c.item), c.answer);
  }
  // Against the list at the start, CASE has been added and the scope has changed. The columns,
  // history size and find string were also set, but they have no place in this list.
  EXPECT_EQ(queryFindOptions(), "CANCEL CASE FORWARD HISTORY SHIFT WRAP SCOPE=SELECTION");
}

// Follows one history through three finds, the deletion of the dialog, the store and a second
// dialog.
TEST_F(WorkingDialogs, FindIssuesTheSettingsFindAndKeepsTheHistoryInTheStore) {
  DocView* v = make({"foo bar", "xx foo"});
  shownView = v;
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kCase, "1"));
  // The case box turned on gives ASIS in the command. FindSelectionSearchesTheBlocksText shows the
  // other form, ANY.
  d->find();
  EXPECT_EQ(last(), "FIND VISIBLE EMPHASIS ASIS foo");
  // Found with cancel on: the dialog is hidden.
  EXPECT_FALSE(d->isVisible());
  // A text already in the history keeps its place and takes the new flags.
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "bar"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kCase, "0"));
  d->find();
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kCase, "1"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kMatch, "1"));
  d->find();
  EXPECT_EQ(last(), "FIND VISIBLE EMPHASIS MATCH ASIS foo");
  // The finds were foo, bar, foo. The repeated foo adds no third entry and doesn't move to the
  // front, so bar stays at index 0. The flags of foo become 3: 1 for case plus 2 for match.
  ASSERT_EQ(d->history().entries().size(), 2u);
  EXPECT_EQ(d->history().entries()[0].text, "bar");
  EXPECT_EQ(d->history().entries()[1].flags, 3);
  // The dialog is owned by whoever opened it here, and deleting it also clears what
  // findChangeDialog() returns. The store checks follow the delete, with keys counted from 1 where
  // entries() counts from 0.
  delete d;
  EXPECT_EQ(findChangeDialog(), nullptr);
  EXPECT_EQ(store().getText("Editor_Find_Strings_V2R1", "1"), "bar");
  EXPECT_EQ(store().getText("Editor_Find_Strings_V2R1", "2"), "foo");
  EXPECT_EQ(store().getInteger("Editor_Find_String_Settings_V2R1", "2"), 3);
  EXPECT_EQ(store().getInteger(editorsettings::kApplication, "FIND_CASE"), 1);
  // MATCH, PROMPT and the find string are not kept.
  EXPECT_EQ(queryFindOption(FINDITEM_MATCH), "OFF");
  EXPECT_EQ(queryFindOption(FINDITEM_PROMPT), "OFF");
  EXPECT_EQ(queryFindOption(FINDITEM_FINDSTRING), "");
  EXPECT_EQ(queryFindOption(FINDITEM_CASE), "ON");
  // The next dialog reads the history back, most recent first.
  ASSERT_EQ(showFindChangeDialog(), 1);
  EXPECT_EQ(findChangeDialog()->history().entries().size(), 2u);
  // A smaller history size acts on the open dialog at once: of the two entries read back, one is
  // left.
  EXPECT_EQ(set(v, "FIND.HISTORYSIZE 1"), 0);
  EXPECT_EQ(findChangeDialog()->history().entries().size(), 1u);
  delete findChangeDialog();
}

// Cancel keeps the history and settings in the store, and so does the editor's end, so that the
// next start shows them.
TEST_F(WorkingDialogs, TheFindHistoryIsKeptWhenTheDialogIsCancelledAndWhenTheEditorEnds) {
  DocView* v = make({"foo bar"});
  shownView = v;
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "bar"));
  // With the cancel option on by default, a successful find hides the dialog, so it has to be
  // shown again before cancel can be tried.
  d->find();
  ASSERT_EQ(showFindChangeDialog(), 1);
  // Cancel hides the dialog without destroying it, which is why d is still used below.
  EXPECT_TRUE(d->cancel());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(store().getText("Editor_Find_Strings_V2R1", "1"), "bar");
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  d->find();
  // The end of the editor.
  ASSERT_NE(eventwindowhooks().editorEnds, nullptr);
  // The dialog still exists at this point, so what is in the store afterwards was written by the
  // hook and not by a deletion. The new text foo takes key 1 and bar moves to key 2.
  eventwindowhooks().editorEnds();
  EXPECT_EQ(store().getText("Editor_Find_Strings_V2R1", "1"), "foo");
  EXPECT_EQ(store().getText("Editor_Find_Strings_V2R1", "2"), "bar");
  // A new start: a new dialog reads them.
  delete findChangeDialog();
  ASSERT_EQ(showFindChangeDialog(), 1);
  EXPECT_EQ(findChangeDialog()->history().entries().size(), 2u);
  delete findChangeDialog();
}

// shownView is left null here, so the dialog opens but has no view to search in.
TEST_F(WorkingDialogs, FindWithoutAViewWindowSaysSo) {
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  // lastCommand is a heap string owned by rp, so the old one is freed and the marker is a heap
  // copy too. If the marker is still there after find(), no command was issued.
  std::free(rp->lastCommand);
  rp->lastCommand = lexstrdup("none");
  d->find();
  EXPECT_EQ(last(), "none");
  auto boxes = answers->shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(quilrestext(9060)), std::string::npos) << boxes[0].text;
  delete d;
}

// With shift off, the text after the match keeps its columns. Changing abc to x in "abc def" pads
// with two blanks and gives "x   def", while changing a to xyz in "abcdef" writes over b and c and
// gives "xyzdef". With shift on, the rest of the line closes up to "x def".
TEST_F(WorkingDialogs, ChangeOverlaysWithShiftOffAndChangeAllCountsInEveryDocument) {
  struct Case {
    bool shift;
    const char* from;
    const char* to;
    const char* line;
    const char* after;
  } cases[] = {
      {false, "abc", "x", "abc def", "x   def"},
      {false, "a", "xyz", "abcdef", "xyzdef"},
      {true, "abc", "x", "abc def", "x def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + std::string(" to ") + c.to);
    DocView* v = make({c.line});
    shownView = v;
    ASSERT_EQ(set(v, std::string("FIND.SHIFT ") + (c.shift ? "ON" : "OFF")), 0);
    ASSERT_EQ(showFindChangeDialog(), 1);
    FindChangeDialog* d = findChangeDialog();
    ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, c.from));
    ASSERT_TRUE(enterField(*d, FindChangeDialog::kReplaceField, c.to));
    ASSERT_TRUE(enterField(*d, FindChangeDialog::kModeChange, "1"));
    d->change();
    EXPECT_EQ(editortest::lines(v->document), std::vector<std::string>{c.after});
    // Deleted within the loop so that the next turn opens a new dialog for its own view and shift
    // setting.
    delete d;
  }

  DocView* a = make({"abc abc", "abc"}, "one");
  DocView* b = make({"zz abc"}, "two");
  (void)b;
  shownView = a;
  ASSERT_EQ(set(a, "FIND.SCOPE ALL"), 0);
  ASSERT_EQ(set(a, "FIND.SHIFT ON"), 0);
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "abc"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kReplaceField, "x"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kModeChangeAll, "1"));
  // Drops the boxes collected so far, so that the first one found after the change is the
  // question.
  answers->clear();
  answers->answerMessageBox(corvel::IMessageBox::yes);
  // The result is thrown away on purpose: this empties the log, so that the count looked for below
  // comes from this change.
  editortest::takeMacroLog();
  d->change();
  // Without a view window the messages are boxes too: the question comes first.
  auto boxes = answers->shown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, msg(403));
  EXPECT_EQ(editortest::lines(a->document), (std::vector<std::string>{"x x", "x"}));
  EXPECT_EQ(editortest::lines(b->document), std::vector<std::string>{"zz x"});
  // The count of 4 is three in document "one" and one in document "two". The documents left from
  // the loop above hold no abc and add nothing.
  EXPECT_NE(editortest::takeMacroLog().find(msg(53, {"4"})), std::string::npos);
  // The loop ran without wrap; the settings are back.
  EXPECT_EQ(queryFindOption(FINDITEM_WRAP), "ON");
  EXPECT_EQ(queryFindOption(FINDITEM_SCOPE), "ALL");
  // "No" changes nothing.
  answers->answerMessageBox(corvel::IMessageBox::no);
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "x"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kReplaceField, "y"));
  d->change();
  EXPECT_EQ(editortest::lines(a->document), (std::vector<std::string>{"x x", "x"}));
  delete d;
}

// The block covers columns 3 to 7 of "abcdefgh". Type 4 leaves the end column out and gives
// "cdef", type 3 includes it and gives "cdefg", and type 1 ignores the columns and gives the whole
// line.
TEST_F(WorkingDialogs, FindSelectionSearchesTheBlocksText) {
  DocView* v = make({"abcdefgh"});
  record("FIND");
  struct Case {
    int type;
    const char* text;
  } cases[] = {{4, "cdef"}, {3, "cdefg"}, {1, "abcdefgh"}};
  for (const Case& c : cases) {
    rp->blockType = c.type;
    rp->blockDocument = v->document;
    rp->blockFirst = rp->blockLast = editortest::elementAt(v->document, 1);
    rp->blockFirstColumn = 3;
    rp->blockLastColumn = 7;
    calls().clear();
    findSelection(v);
    ASSERT_EQ(calls().size(), 1u) << c.type;
    EXPECT_EQ(calls()[0].parameters, std::string("VISIBLE EMPHASIS ANY ") + c.text);
  }
  // No block in the view's document: nothing.
  DocView* other = make({"x"});
  calls().clear();
  findSelection(other);
  filterOnSelection(other);
  EXPECT_TRUE(calls().empty());
}

TEST_F(WorkingDialogs, FilterRunsAllFindAndKeepsItsHistory) {
  DocView* v = make({"abc", "def"});
  ASSERT_EQ(set(v, "FILTER.MATCH ON"), 0);
  ASSERT_EQ(set(v, "FILTER.CASE ON"), 0);
  // The two options answer in different forms: MATCH as "1", CASE as "ON".
  EXPECT_EQ(queryFilterOption(FILTERITEM_MATCH), "1");
  EXPECT_EQ(queryFilterOption(FILTERITEM_CASE), "ON");
  EXPECT_EQ(set(v, "FILTER.HISTORYSIZE 26"), -3);
  record("ALL");
  {
    FilterDialog d(nullptr, v);
    // The case box turned off here overrides FILTER.CASE ON, hence ANY in the command, while MATCH
    // still comes from the setting. The flags stored for the entry are therefore 2, match without
    // case.
    answers->answerDialogAsUser(1, {{FilterDialog::kField, "abc"}, {FilterDialog::kCase, "0"}});
    EXPECT_EQ(d.showModally(), 1u);
  }
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "FIND MATCH ANY abc");
  EXPECT_EQ(store().getText("Editor_Filter_Strings_V2R1", "1"), "abc");
  EXPECT_EQ(store().getInteger("Editor_Filter_String_Settings_V2R1", "1"), 2);
  EXPECT_EQ(store().getText(editorsettings::kApplication, "FILTER_TEXT"), "abc");
  // A field of blanks leaves OK disabled; size 0 keeps no new entry.
  EXPECT_EQ(set(v, "FILTER.HISTORYSIZE 0"), 0);
  // The size reaches the store as soon as it is set, without a dialog being opened.
  EXPECT_EQ(store().getInteger(editorsettings::kApplication, "FILTER_HISTORYSIZE"), 0);
  {
    FilterDialog d(nullptr, v);
    // These steps run on the open dialog before the answer below closes it. The text "new" left in
    // the field is thus what the filter is run with.
    answers->actOnDialog([](corvel::IFrameWindow& f) {
      ASSERT_TRUE(enterField(f, FilterDialog::kField, "   "));
      auto* ok = f.windowWithId(1);
      ASSERT_NE(ok, nullptr);
      EXPECT_FALSE(ok->isEnabled());
      ASSERT_TRUE(enterField(f, FilterDialog::kField, "new"));
      EXPECT_TRUE(ok->isEnabled());
    });
    answers->answerDialog(1);
    EXPECT_EQ(d.showModally(), 1u);
    // Size 0 also drops the entry "abc" that the first dialog stored, so the list is empty and not
    // just without "new".
    EXPECT_EQ(d.history().entries().size(), 0u);
  }
  EXPECT_EQ(calls().back().parameters, "FIND MATCH ANY new");
}

// The number is brought into the range of the ten lines: 999 becomes 10, while an empty field and
// 0 become 1. Blanks around a number are ignored, and the mark box adds MARK to the command.
TEST_F(WorkingDialogs, LineDialogKeepsTheNumberInTheDocument) {
  DocView* v = make({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  struct Case {
    const char* number;
    const char* mark;
    const char* issued;
  } cases[] = {
      {"999", "1", "FIND MARK LINE 10"}, {"", "0", "FIND LINE 1"}, {"0", "0", "FIND LINE 1"},
      {" 4 ", "0", "FIND LINE 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    LineDialog d(nullptr, v);
    answers->answerDialog(1, {{LineDialog::kField, c.number}, {LineDialog::kMark, c.mark}});
    EXPECT_EQ(d.showModally(), 1u);
    EXPECT_EQ(last(), c.issued);
  }
}

TEST_F(WorkingDialogs, DateDialogIssuesTheRangeOfItsChoice) {
  DocView* v = make({"a"});
  // Gives the document a prefix as wide as the six-digit dates that the dialog searches for.
  v->document->prefixTextLength = 6;
  record("ALL");
  record("FIND");
  // Before and after are worked out on the date as a plain number: before 990101 ends at 990100,
  // which is no calendar day, and after it starts at 990102. The open ends are 000000 and 999999.
  // The order of the cases matters: the fourth relies on the from date of the third, and the fifth
  // on the to date 990301 of the fourth.
  struct Case {
    unsigned long window;
    unsigned long radio;
    const char* from;
    const char* to;
    const char* command;
    const char* parameters;
  } cases[] = {
      {DateDialog::kFilterForm, DateDialog::kOn, "990101", "", "ALL", "FIND PREFIXTEXT 990101"},
      {DateDialog::kFilterForm, DateDialog::kBefore, "990101", "", "ALL",
       "FIND PREFIXTEXT 000000 TO 990100"},
      {DateDialog::kFindForm, DateDialog::kAfter, "990101", "", "FIND",
       "VISIBLE PREFIXTEXT 990102 TO 999999"},
      // An emptied from field keeps the last from date.
      {DateDialog::kFindForm, DateDialog::kBetween, "", "990301", "FIND",
       "VISIBLE PREFIXTEXT 990101 TO 990301"},
      {DateDialog::kFindForm, DateDialog::kBetween, "990101", "", "FIND",
       "VISIBLE PREFIXTEXT 990101 TO 990301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    calls().clear();
    // A new dialog for each case, so a date carried over from one case to the next is kept outside
    // the dialog object.
    DateDialog d(nullptr, v, c.window, c.window == DateDialog::kFindForm ? 280 : 279);
    answers->answerDialog(1, {{c.radio, "1"}, {DateDialog::kFrom, c.from}, {DateDialog::kTo, c.to}});
    EXPECT_EQ(d.showModally(), 1u);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].command, c.command);
    EXPECT_EQ(calls()[0].parameters, c.parameters);
  }
  // Without a view it closes with 2 and issues nothing.
  calls().clear();
  // The answer given is 1, as for OK, yet the dialog returns 2 because it has no view to issue the
  // command for.
  DateDialog d(nullptr, nullptr, DateDialog::kFindForm, 280);
  answers->answerDialog(1);
  EXPECT_EQ(d.showModally(), 2u);
  EXPECT_TRUE(calls().empty());
}

// Of the five marks the dialog lists A and B. The unnamed mark, "#1" and the mark on the last node
// of the chain, C, are left out.
TEST_F(WorkingDialogs, MarkDialogsListTheUsersNamedMarks) {
  DocView* v = make({"a"});
  Mark marks[5] = {};
  const char* names[5] = {"A", nullptr, "B", "#1", "C"};
  MarkNode nodes[5];
  for (int i = 0; i < 5; ++i) {
    // The names are string literals behind a const_cast, so nothing may write to them or free them
    // while the chain is in use.
    marks[i].name = const_cast<char*>(names[i]);
    nodes[i] = {i < 4 ? &nodes[i + 1] : nullptr, &marks[i]};
  }
  // The chain lives on this test's stack, so the document's own list is saved here and put back
  // once the dialog is gone. The document must not be torn down with these nodes still attached.
  MarkNode* saved = v->document->marks;
  v->document->marks = &nodes[0];
  record("MARK");
  {
    FindMarkDialog d(nullptr, v);
    ASSERT_EQ(d.list().count(), 2);
    EXPECT_EQ(d.list().itemText(0), "A");
    EXPECT_EQ(d.list().itemText(1), "B");
    answers->answerDialog(1, {{FindMarkDialog::kList, "B"}});
    EXPECT_EQ(d.showModally(), 1u);
  }
  v->document->marks = saved;
  {
    NameMarkDialog d(nullptr, v);
    // The blanks around the name are trimmed before the command is built, giving "SET here".
    answers->answerDialog(1, {{NameMarkDialog::kField, "  here "}});
    EXPECT_EQ(d.showModally(), 1u);
  }
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].parameters, "FIND B");
  EXPECT_EQ(calls()[1].parameters, "SET here");
}

TEST_F(WorkingDialogs, EntryDialogTakesItsTitleFromLineReadAndTrimsTheAnswer) {
  DocView* v = make({"a"});
  {
    // The dialog keeps a reference to the request and writes the answer into r.result, so the
    // request is declared first and outlives it. Left at its defaults, it gives window 2500, the
    // title from the resources and help on LINEREAD.
    EntryRequest r;
    EntryDialog d(nullptr, r);
    EXPECT_EQ(d.id(), 2500ul);
    EXPECT_EQ(d.title(), quilrestext(2511));
    record("HELP");
    EXPECT_TRUE(d.help());
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].parameters, "LINEREAD");
    // F1 in the field asks the dialog's help too.
    calls().clear();
    answers->actOnDialog([](corvel::IFrameWindow& f) {
      corvel::IWindow* field = f.windowWithId(EntryDialog::kField);
      ASSERT_NE(field, nullptr);
      corvel::testkit::keyClick(*field, corvel::IKeyboardEvent::f1);
    });
    answers->answerDialog(1, {{EntryDialog::kField, " \t text\t "}});
    EXPECT_EQ(d.showModally(), 1u);
    EXPECT_EQ(r.result, "text");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].parameters, "LINEREAD");
  }
  EXPECT_EQ(set(v, "LINEREAD.TITLE Give a name"), 0);
  EXPECT_EQ(set(v, "LINEREAD.PROMPT  "), 0);
  EXPECT_EQ(entryPrompt(), " ");
  {
    EntryRequest r;
    // With another window id the dialog has no help to offer and help() returns false, but the
    // title set through LINEREAD.TITLE is still used.
    r.windowId = 2600;
    r.initialText = "start";
    EntryDialog d(nullptr, r);
    EXPECT_EQ(d.title(), "Give a name");
    EXPECT_FALSE(d.help());
    answers->answerDialog(1);
    EXPECT_EQ(d.showModally(), 1u);
    // Nothing is typed into this dialog, so OK returns the initial text.
    EXPECT_EQ(r.result, "start");
  }
  // An empty title brings back the one from the resources.
  setEntryTitle("");
  EXPECT_EQ(entryTitle(), quilrestext(2511));
  // LINEREAD asks through the entry dialog: the answer, cut to the length, and the key state.
  answers->answerDialog(1, {{EntryDialog::kField, "abcdefgh"}});
  EXPECT_EQ(lexcall(v, "LINEREAD", "5 init"), 0);
  EXPECT_STREQ(rp->linereadText, "abcde");
  EXPECT_EQ(rp->keyreadState, 307);
  answers->answerDialog(2);
  EXPECT_EQ(lexcall(v, "LINEREAD", "5"), 0);
  EXPECT_EQ(rp->keyreadState, 308);
}

TEST_F(WorkingDialogs, CompareDialogListsTheOtherDocuments) {
  DocView* only = make({"a"}, "only");
  // The documents form a ring, and the current one marks the end of the walk, so it is passed over
  // here and dropped after the loop. The next pointer is read first, because d can't be used once
  // it has been dropped.
  for (Document* d = rp->currentDocument->next; d != rp->currentDocument;) {
    Document* next = d->next;
    if (d != only->document) editortest::dropDocument(d);
    d = next;
  }
  if (rp->currentDocument != only->document) editortest::dropDocument(rp->currentDocument);
  {
    CompareRequest r;
    CompareDialog d(nullptr, only, r);
    answers->answerDialog(1, {{CompareDialog::kField, " other.txt "}});
    EXPECT_EQ(d.showModally(), 1u);
    // A typed name is trimmed and leaves the document number at 0, and compareparameters then
    // builds the quoted name.
    EXPECT_EQ(r.name, "other.txt");
    EXPECT_EQ(r.documentNumber, 0u);
    EXPECT_EQ(compareparameters(r), "\"other.txt\"");
  }
  DocView* unnamed = make({"b"}, "");
  // A document without a name is listed by its number. Choosing that entry returns the number, and
  // the parameters become DOCNUM with it instead of a quoted name.
  const std::string label = "Document " + std::to_string(unnamed->document->docNum);
  CompareRequest r;
  CompareDialog d(nullptr, only, r);
  answers->answerDialog(1, {{CompareDialog::kField, label}});
  EXPECT_EQ(d.showModally(), 1u);
  EXPECT_EQ(r.documentNumber, unnamed->document->docNum);
  EXPECT_EQ(compareparameters(r), "DOCNUM " + std::to_string(unnamed->document->docNum));
}

// With one command to recall the label is empty, and with two it shows its text. The first dialog
// is closed with 2 so that it doesn't issue a command of its own.
TEST_F(WorkingDialogs, CommandDialogListsTheRecalledCommands) {
  DocView* v = make({"a"});
  setrecallsize(v, 10);
  putring("TOP");
  {
    IssueCommandDialog d(nullptr, v);
    auto* label = dynamic_cast<corvel::IStaticText*>(d.windowWithId(IssueCommandDialog::kLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "");
    answers->answerDialog(2);
    d.showModally();
  }
  putring("BOTTOM");
  IssueCommandDialog d(nullptr, v);
  auto* label = dynamic_cast<corvel::IStaticText*>(d.windowWithId(IssueCommandDialog::kLabel));
  auto* box = dynamic_cast<corvel::IComboBox*>(d.windowWithId(IssueCommandDialog::kField));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(label->text(), quilrestext(1313));
  ASSERT_EQ(box->count(), 2);
  // The latest command comes first in the list and is also already filled into the field.
  EXPECT_EQ(box->itemText(0), "BOTTOM");
  EXPECT_EQ(box->text(), "BOTTOM");
  EXPECT_EQ(box->itemText(1), "TOP");
}

TEST_F(WorkingDialogs, TheCommandCheckDecidesWhetherTheCommandRuns) {
  DocView* v = make({"a"});
  // The check is a command line of its own: "MSG" and the command typed.
  struct Case {
    // The value the recorded MSG returns to the dialog. After 4 the check stays set, while after
    // -1 it is cleared, so the loop sets COMMANDCHECK again on each turn.
    int checkResult;
    const char* checkAfter;
  } cases[] = {{4, "MSG"}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checkResult);
    record("MSG", c.checkResult);
    calls().clear();
    ASSERT_EQ(set(v, "COMMANDCHECK MSG"), 0);
    IssueCommandDialog d(nullptr, v);
    answers->answerDialog(1, {{IssueCommandDialog::kField, "  TOP  "}});
    EXPECT_EQ(d.showModally(), 1u);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].parameters, "TOP");
    EXPECT_EQ(setquery::commandCheckText(), c.checkAfter);
  }
  // An empty command closes the dialog and runs nothing, not even the check.
  ASSERT_EQ(set(v, "COMMANDCHECK MSG"), 0);
  calls().clear();
  IssueCommandDialog d(nullptr, v);
  answers->answerDialog(1, {{IssueCommandDialog::kField, "   "}});
  EXPECT_EQ(d.showModally(), 1u);
  EXPECT_TRUE(calls().empty());
  // Setting it without a value removes the check, so that it doesn't stay behind after this test.
  ASSERT_EQ(set(v, "COMMANDCHECK"), 0);
}

TEST_F(WorkingDialogs, NumberFieldsRefuseOtherKeysWithTheAlarm) {
  DocView* v = make({"a"});
  LineDialog d(nullptr, v);
  auto* field = dynamic_cast<corvel::IEntryField*>(d.windowWithId(LineDialog::kField));
  ASSERT_NE(field, nullptr);
  // Cleared first, so that the flag found afterwards comes from the keys below. The cast is needed
  // because ~ works on an int.
  rp->flags &= static_cast<uint8_t>(~ROOT_ALARMPENDING);
  field->setFocus();
  corvel::testkit::keyClick(*field, '4');
  corvel::testkit::keyClick(*field, 'x');
  corvel::testkit::keyClick(*field, '2');
  // The x is dropped without disturbing the digits around it, and it raises the alarm.
  EXPECT_EQ(field->text(), "42");
  EXPECT_TRUE(rp->flags & ROOT_ALARMPENDING);
  rp->flags &= static_cast<uint8_t>(~ROOT_ALARMPENDING);
}

TEST_F(WorkingDialogs, AStoreThatCannotBeReadGivesDefaultsAndTheFindDialogSaysSo) {
  DocView* v = make({"a"});
  shownView = v;
  // A store file that is a directory can be neither read nor replaced.
  const std::string path = store().path();
  editorsettings::close();
  fs::create_directories(path);
  editorsettings::open();
  // Without this the settings already in memory could answer the query, and the failed read would
  // not be noticed.
  findsettingsforget();
  answers->clear();
  EXPECT_EQ(queryFindOptions(), "CANCEL FORWARD HISTORY SHIFT WRAP SCOPE=CURRENT");
  // The settings read says so on its own.
  auto read = answers->shown();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, msg(555));
  answers->clear();
  // The dialog reports the failed read again, after the settings query above has already done so.
  ASSERT_EQ(showFindChangeDialog(), 1);
  auto boxes = answers->shown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, msg(555));
  answers->clear();
  // Deleting the dialog tries to save to the store, which fails here too and ends with message
  // 556.
  delete findChangeDialog();
  boxes = answers->shown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, msg(556));
  // Closed before the directory standing in the file's place is removed.
  editorsettings::close();
  fs::remove_all(path);
}

TEST_F(WorkingDialogs, FindChangeAndFilterCloseTheOpenTypingUnitFirst) {
  DocView* v = make({"foo bar"});
  v->document->docOptions |= DOC_AUTOCHECK;
  Element* typed = editortest::elementAt(v->document, 1);
  v->currentElement = typed;
  shownView = v;
  record("CHECK");
  record("FIND");
  record("ALL");
  // Keeps the dialog open after the first button, so that the second one can be clicked in the
  // same dialog.
  ASSERT_EQ(set(v, "FIND.CANCEL OFF"), 0);
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kReplaceField, "x"));
  // Typing on the element the dialog then works on: the unit is closed before its FIND.
  for (unsigned long button : {1ul, static_cast<unsigned long>(FindChangeDialog::kChangeButton)}) {
    SCOPED_TRACE(button);
    // Marks the typing unit as open. It has to be set again on each turn, because the click leaves
    // it null.
    v->checkpointElement = typed;
    calls().clear();
    auto* b = dynamic_cast<corvel::IPushButton*>(d->windowWithId(button));
    ASSERT_NE(b, nullptr);
    b->click();
    // Just a lower bound, as the commands after the first two don't matter here. What counts is
    // that CHECK comes before FIND.
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(calls()[0].command, "CHECK");
    EXPECT_EQ(calls()[1].command, "FIND");
    EXPECT_EQ(v->checkpointElement, nullptr);
  }
  delete d;

  v->checkpointElement = typed;
  calls().clear();
  {
    FilterDialog f(nullptr, v);
    answers->answerDialogAsUser(1, {{FilterDialog::kField, "foo"}});
    EXPECT_EQ(f.showModally(), 1u);
  }
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].command, "CHECK");
  EXPECT_EQ(calls()[1].command, "ALL");
}

// A SET command has to reach the controls of the dialog that is already open, without its being
// shown again.
TEST_F(WorkingDialogs, SetFindItemsShowInTheOpenDialog) {
  DocView* v = make({"a"});
  shownView = v;
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  auto radio = [&](unsigned long id) {
    return dynamic_cast<corvel::IRadioButton*>(d->windowWithId(id))->isSelected();
  };
  EXPECT_EQ(set(v, "FIND.CASE ON"), 0);
  EXPECT_TRUE(dynamic_cast<corvel::ICheckBox*>(d->windowWithId(FindChangeDialog::kCase))->isSelected());
  EXPECT_EQ(set(v, "FIND.FINDSTRING some text"), 0);
  EXPECT_EQ(dynamic_cast<corvel::IComboBox*>(d->windowWithId(FindChangeDialog::kFindField))->text(),
            "some text");
  // PROMPT moves the choice between two modes: ON selects change and find, OFF selects the plain
  // change.
  EXPECT_EQ(set(v, "FIND.PROMPT ON"), 0);
  EXPECT_TRUE(radio(FindChangeDialog::kModeChangeFind));
  EXPECT_EQ(set(v, "FIND.PROMPT OFF"), 0);
  EXPECT_TRUE(radio(FindChangeDialog::kModeChange));
  // PROMPT OFF leaves a change-all choice as it is.
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kModeChangeAll, "1"));
  EXPECT_EQ(set(v, "FIND.PROMPT OFF"), 0);
  EXPECT_TRUE(radio(FindChangeDialog::kModeChangeAll));
  delete d;
}

TEST_F(WorkingDialogs, PrintCountFieldsRefuseALeadingZero) {
  DocView* v = make({"a"});
  LineDialog d(nullptr, v);
  auto* field = dynamic_cast<corvel::IEntryField*>(d.windowWithId(LineDialog::kField));
  ASSERT_NE(field, nullptr);
  // The handler is attached to the line dialog's number field, which serves here as a field to
  // type into.
  PrintDigitsHandler counts;
  counts.handleEventsFor(field);
  field->setFocus();
  // A zero is refused where it would become the first character: in an empty field, at cursor 0,
  // or in place of the whole selected text. Behind a digit it is taken, so "12" with the cursor at
  // 1 becomes "102". A refused key also leaves the selected text in place instead of deleting it.
  struct Case {
    const char* text;
    int cursor;       // -1: the whole text selected
    char key;
    const char* after;
    bool alarm;
  } cases[] = {
      {"", 0, '0', "", true},     {"1", 1, '0', "10", false}, {"5", -1, '0', "5", true},
      {"5", 0, '0', "5", true},   {"5", -1, '7', "7", false}, {"12", 1, '0', "102", false},
      {"5", 1, 'x', "5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.key);
    field->setText(c.text);
    if (c.cursor < 0)
      field->selectAll();
    else
      field->setCursorPosition(c.cursor);
    rp->flags &= static_cast<uint8_t>(~ROOT_ALARMPENDING);
    corvel::testkit::keyClick(*field, c.key);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ((rp->flags & ROOT_ALARMPENDING) != 0, c.alarm);
  }
  rp->flags &= static_cast<uint8_t>(~ROOT_ALARMPENDING);
  // counts is declared after the dialog and so is destroyed before it. It must be detached first,
  // or the field would be left with a handler that no longer exists.
  counts.stopHandlingEventsFor(field);
}

TEST_F(WorkingDialogs, AViewThatEndsWhileTheFindDialogIsOpenIsNoLongerItsView) {
  DocView* v = make({"foo"});
  // The new view is put at the head of the document's list, which is how it is found on the next
  // line.
  ASSERT_EQ(initview(v->document, nullptr, "second", 0, nullptr, 0), 1);
  DocView* second = v->document->views;
  ASSERT_NE(second, v);
  shownView = second;
  ASSERT_EQ(showFindChangeDialog(), 1);
  FindChangeDialog* d = findChangeDialog();
  ASSERT_EQ(d->view(), second);
  // Moved back to the first view before the second is freed, so that shown() doesn't hand out a
  // freed pointer.
  shownView = v;
  ASSERT_EQ(lexfreeview(second), 0);
  // Typing in the find field sets the Change button from the dialog's view.
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  // The dialog drops the ended view and doesn't switch to v, although shown() now returns it. The
  // Change button is therefore disabled even with a text in the find field.
  EXPECT_EQ(d->view(), nullptr);
  EXPECT_FALSE(d->windowWithId(FindChangeDialog::kChangeButton)->isEnabled());
  delete d;
}

}  // namespace
