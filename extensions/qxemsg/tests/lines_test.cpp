// The forms of compiler message lines and what is read from them, and the message queue that
// carries them to the sources.
#include "lines.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace qxemsg;

// Slots 0 to 4 run from informational to fatal, and 5 takes messages whose severity is not
// recognised. Form and slot are separate answers: a ZVX line with the letter X has the form of a
// message but no slot.
TEST(MessageForms, EachFormIsRecognisedAndGivesItsSlot) {
  struct Case {
    const char* text;
    bool form;
    int slot;  // -1: none
  } cases[] = {
      {"ZVX1234I E 12.3 bad", true, 2},
      {"ZVX1234I I 1.1 note", true, 0},
      {"ZVX1234I T 1.1 end", true, 4},
      {"ZVX1234I X 1.1 odd", true, -1},    // an unknown letter is never marked
      {"ZVX123I E 1.1 short id", false, -1},
      {"x.c(7) : informational XYZ1: a", true, 0},
      {"x.c(7) : warning XYZ1: a", true, 1},
      {"x.c(7:2) : error XYZ1: a", true, 2},
      {"x.c(7) : severe XYZ1: a", true, 3},
      {"x.c(7) : fatal XYZ1: a", true, 4},
      {"x.c(7) : note text", true, 5},     // a severity not named is always shown
      {"x.c(7) : Error XYZ1: a", true, 5},  // the words are compared exactly
      {"x.c(7) RC: 12", true, 5},
      {"x.c:12: something went wrong.", true, 5},
      {"x.c:12: no full stop", false, -1},
      {"plain text", false, -1},
      {"", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hasMessageForm(c.text), c.form);
    auto slot = severitySlot(c.text);
    // An empty result becomes -1, so one column of the table covers both outcomes.
    EXPECT_EQ(slot ? *slot : -1, c.slot);
  }
}

// A star also matches nothing, as MESSAGE alone shows, while a question mark needs exactly one
// character. The pattern has to cover the whole text: "a:b: c" fails for want of the final full
// stop.
TEST(MessageForms, WildCardsMatchRunsAndSingleCharacters) {
  EXPECT_TRUE(matches("*MESSAGE*", "DATA MESSAGE"));
  EXPECT_TRUE(matches("*MESSAGE*", "MESSAGE"));
  EXPECT_FALSE(matches("*MESSAGE*", "message"));
  EXPECT_TRUE(matches("a?c", "abc"));
  EXPECT_FALSE(matches("a?c", "ac"));
  EXPECT_TRUE(matches("*(*) : *", "a(b(c) : d"));
  EXPECT_FALSE(matches("*:*: *.", "a:b: c"));
}

TEST(MessageForms, SourceReferencesOfTheThreeForms) {
  auto p = parenRef("/w/src/x.c(12:3) : error XYZ0456: text");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->file, "/w/src/x.c");
  EXPECT_EQ(p->line, 12);
  p = parenRef("f(g)(4) RC: 8");  // the last "(" before the line
  ASSERT_TRUE(p);
  EXPECT_EQ(p->file, "f(g)");
  EXPECT_EQ(p->line, 4);
  EXPECT_FALSE(parenRef("x.c(abc) : error"));
  EXPECT_FALSE(parenRef("(3) : error"));  // no file
  // A long path is not cut.
  std::string longName = "/" + std::string(300, 'd') + "/x.c";
  p = parenRef(longName + "(9) : error X: y");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->file, longName);

  auto c = colonRef("x.c:12: went wrong.");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->file, "x.c");
  EXPECT_EQ(c->line, 12);
  // The second colon follows at once, so there is no line number to read.
  EXPECT_FALSE(colonRef("x.c:: went wrong."));
  EXPECT_FALSE(colonRef(""));

  // In "12.3" the part before the dot is the line and the part after it is the key that
  // fileTableEntry looks up as its first value.
  ZvxRef z = zvxRef("ZVX1234I E 12.3 bad");
  EXPECT_EQ(z.line, 12);
  EXPECT_EQ(z.key, "3");
  // With no number in the text the line is 0 and the key falls back to "1".
  z = zvxRef("ZVX1234I E text");
  EXPECT_EQ(z.line, 0);
  EXPECT_EQ(z.key, "1");
  z = zvxRef("ZVX1234I E 7.abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(z.key, "abcdefghijklmnopqrs");  // 19 characters

  // The first word is the key and the path is the file; the "1.1" between them is passed over, and
  // the next case shows that it may be absent.
  auto t = fileTableEntry("    3   1.1  /w/src/x.c");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->first, "3");
  EXPECT_EQ(t->second, "/w/src/x.c");
  t = fileTableEntry(" 2 /w/y.c");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->second, "/w/y.c");
  // One word cannot supply both a key and a file.
  EXPECT_FALSE(fileTableEntry("   lonely"));
}

TEST(MessageForms, HelpIdsOfBothForms) {
  struct Case {
    const char* text;
    const char* prefix;  // nullptr: no id
    const char* id;
  } cases[] = {
      {"XYZ0123E text", "XYZ", "XYZ0123"},
      {"x.c(12:3) : error XYZ0456: text", "XYZ", "XYZ0456"},
      {"ZVX1234I E 12.3 bad", "ZVX", "ZVX1234"},
      {"plain words here", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto h = helpId(c.text);
    // A null prefix stands for "no id expected"; the continue keeps the checks below from reading
    // an empty result.
    if (!c.prefix) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h->prefix, c.prefix);
    EXPECT_EQ(h->id, c.id);
  }
}

// Only the word itself is cut out. The blanks on both sides of it stay, which leaves two between
// DATA and LOG, and two MESSAGE words leave the single blank that parted them.
TEST(MessageForms, RemovingTheClassLeavesTheRestAsItStands) {
  EXPECT_EQ(withoutMessage("DATA MESSAGE LOG"), "DATA  LOG");
  EXPECT_EQ(withoutMessage("MESSAGE MESSAGE"), " ");
  EXPECT_EQ(withoutMessage("DATA"), "DATA");
}

// Empties the queue while listing it, so a caller can do this once per filling. A message without
// a file name is shown as "-".
std::vector<std::string> order(MessageQueue& q) {
  std::vector<std::string> out;
  Message m;
  while (!q.isEmpty()) {
    q.dequeue(m);
    out.push_back(std::string(m.fileName() ? m.fileName() : "-") + ":" + std::to_string(m.line()));
  }
  return out;
}

// A.C:2 arrives third but is placed behind a.c:3 and ahead of b.c:1, because its file already has
// a run in the queue. Lines are not sorted at this stage: 3 stays before 2.
TEST(MessageQueueOrder, OneFilesMessagesStayTogetherInArrivalOrder) {
  MessageQueue q;
  q.enqueue(Message("a.c", 3));
  q.enqueue(Message("b.c", 1));
  q.enqueue(Message("A.C", 2));  // without regard to case
  q.enqueue(Message(nullptr, 5));
  q.enqueue(Message("b.c", 9));
  q.enqueue(Message(nullptr, 6));  // two unnamed count as one file
  EXPECT_EQ(order(q), (std::vector<std::string>{"a.c:3", "A.C:2", "b.c:1", "b.c:9", "-:5", "-:6"}));

  Message untouched("keep.c", 4);
  // Taking from an empty queue leaves the caller's message as it was.
  q.dequeue(untouched);
  EXPECT_STREQ(untouched.fileName(), "keep.c");
  EXPECT_EQ(untouched.line(), 4);
  EXPECT_EQ(q.firstElement(), nullptr);
}

TEST(MessageQueueOrder, SortingARunGroupsSpellingsAndOrdersLinesStably) {
  MessageQueue q;
  for (auto [file, line, text] : std::vector<std::tuple<const char*, int, const char*>>{
           {"x.c", 9, "a"}, {"X.C", 2, "b"}, {"x.c", 1, "c"}, {"x.c", 9, "d"}, {"y.c", 5, "e"}}) {
    Message m(file, line);
    m.addTextLine(text);
    q.enqueue(m);
  }
  q.sortRuns();
  std::vector<std::string> got;
  Message m;
  while (!q.isEmpty()) {
    q.dequeue(m);
    got.push_back(std::string(m.fileName()) + ":" + std::to_string(m.line()) + *m.textLine(1));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"x.c:1c", "x.c:9a", "x.c:9d", "X.C:2b", "y.c:5e"}));
}

TEST(MessageCopies, AreDeepAndSelfAssignmentChangesNothing) {
  Message a("a.c", 7);
  a.addTextLine("one");
  a.addTextLine("two");
  EXPECT_EQ(a.textLines(), 2);
  // Text lines are counted from 1. A smaller index gives the first line, and one past the end
  // gives null.
  EXPECT_EQ(*a.textLine(0), "one");  // below 1: the first
  EXPECT_EQ(*a.textLine(2), "two");
  EXPECT_EQ(a.textLine(3), nullptr);

  Message b(a);
  // The original is changed after the copy was made; b must still have two lines and the old name.
  a.addTextLine("three");
  a.setFileName("changed.c");
  EXPECT_EQ(b.textLines(), 2);
  EXPECT_STREQ(b.fileName(), "a.c");

  Message c("other.c", 1);
  c.addTextLine("gone");
  // The line "gone" has to disappear: assignment replaces the target's lines, so the count is 3
  // and not 4.
  c = a;
  EXPECT_EQ(c.textLines(), 3);
  EXPECT_STREQ(c.fileName(), "changed.c");
  EXPECT_EQ(*c.textLine(1), "one");

  Message& same = c;
  // An assignment that released its own lines before copying them would come out empty here.
  c = same;
  EXPECT_EQ(c.textLines(), 3);
  EXPECT_STREQ(c.fileName(), "changed.c");
  // Null is a valid name and takes the old one away.
  c.setFileName(nullptr);
  EXPECT_EQ(c.fileName(), nullptr);
}

}  // namespace
