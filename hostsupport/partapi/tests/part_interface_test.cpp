// The part interface object: reading definition files, its lists, copies, the part library and
// the settings lookup.
#include "partapi/part_interface.h"

#include "corvel/application.h"
#include "platform/system/library.h"
#include "platform/system/profile_store.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as they are in the file. A file that cannot be opened gives an empty
// string, so a wrong path shows up later as missing content.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The file is read anew on each call, so every case edits a copy of its own.
std::string knobText() { return readFile(PARTAPI_TEST_DATA "/knob.pkw"); }

// `text` with the line holding `marker` replaced by `with` (which may be several lines or none).
std::string replaceLine(std::string text, const std::string& marker, const std::string& with) {
  // The search respects case and stops at the first match, so a marker must be spelled as in the
  // file and picks the first line that holds it.
  auto p = text.find(marker);
  EXPECT_NE(p, std::string::npos) << marker;
  auto b = text.rfind('\n', p);
  // Without a line feed before the marker it sits in the first line, which starts at 0. Otherwise
  // the line starts one past that line feed.
  b = b == std::string::npos ? 0 : b + 1;
  auto e = text.find('\n', p);
  // The count takes in the line feed. In "ab\ncd\nef" with marker "d", b is 3 and e is 5, so the
  // three characters "cd\n" go. The replacement therefore brings its own line end, and an empty
  // one removes the line.
  text.replace(b, e - b + 1, with);
  return text;
}

// Inside the VERSION 3 block, before its end line.
std::string withInBlock(const std::string& lines) {
  // The end line is written back directly behind `lines`, so `lines` must finish with a line feed
  // or the two would run together.
  return replaceLine(knobText(), "ENDATTRIBUTES", lines + "// PKW ENDATTRIBUTES VERSION 3\n");
}

// Runs each test inside a directory of its own, because a bare definition file name is looked up
// in the current directory. SetUp moves there and TearDown moves back, which keeps the files of
// one test out of the lookups of another.
class PartInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vant::testing::homeDir() + "/parts-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    // Kept before the move, since TearDown needs the former directory to return to.
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(old_); }

  std::string write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  // The knob part read from `text`.
  std::unique_ptr<VendaraPartInterface> knob(const std::string& text, const std::string& library = "dial") {
    // The file name is fixed, so a second call within a test overwrites the definition file of the
    // first.
    return std::make_unique<VendaraPartInterface>("Knob", write("knob.pkw", text), library, 0);
  }
  // The id and text of the exception constructing Knob from `text` throws.
  std::pair<unsigned long, std::string> failure(const std::string& text) {
    try {
      // The part is dropped at once; what counts is whether its construction throws.
      knob(text);
    } catch (const corvel::IException& e) {
      return {e.errorId(), e.what()};
    }
    // No row of the error table expects id 0, so a construction that succeeds is reported there as
    // a mismatch.
    return {0, "no exception"};
  }

  std::string dir_;
  fs::path old_;
};

TEST_F(PartInterface, KnobConstructs) {
  auto k = knob(knobText());
  EXPECT_EQ(k->partKind(), 4);
  EXPECT_FALSE(k->isFrameWindow());
  EXPECT_EQ(k->currentVersion(), 3u);
  EXPECT_EQ(k->previousVersion(), 2u);
  EXPECT_EQ(k->partCatalogPageID(), 21u);
  EXPECT_EQ(k->partDescriptionID(), 22u);
  EXPECT_EQ(k->partPrefixID(), 23u);
  EXPECT_EQ(k->partIconID(), 24u);
  EXPECT_EQ(k->partHelpID(), 25u);
  EXPECT_EQ(k->partNBTitleID(), 26u);
  EXPECT_EQ(k->partNBTabTextID(), 27u);
  EXPECT_EQ(k->numberOfPersistentAttributes(), 11u);
  // The 11 persistent attributes and USERDATA make 12.
  EXPECT_EQ(k->numberOfAttributes(), 12u);  // USERDATA is not persistent
  // Positions count from 1. PARTNAME, PARENTNAME and ID come first, so VERSION is the fourth, and
  // its value equals the current version 3.
  EXPECT_EQ(k->persistentAttribute(4)->name(), "VERSION");
  EXPECT_EQ(k->persistentAttribute(4)->unsignedLongValue(), 3u);
  EXPECT_EQ(k->persistentAttribute(5)->name(), "HEIGHT");
  // Both spellings must give the same pointer: a lookup by name through the interface ignores
  // case. The design-time control is stricter and wants exact names.
  EXPECT_EQ(k->attribute("height"), k->attribute("HEIGHT"));
  EXPECT_EQ(k->attribute("shade")->stringValue(), "pale blue");
  EXPECT_EQ(k->attribute("ANGLE")->longValue(), 45);
  EXPECT_EQ(k->attribute("ANGLE")->range(), IRange(0, 359));
  EXPECT_EQ(k->attribute("visible")->unsignedLongValue(), 1u);
  EXPECT_EQ(k->attribute("PARTNAME")->stringValue(), "Knob");
  EXPECT_EQ(k->attribute("ID")->unsignedLongValue(), 10u);
  EXPECT_FALSE(k->attribute("ID")->isRunTime());
  EXPECT_EQ(k->attribute("USERDATA")->accessType(), 3);
  // This list leaves out the part and parent names, ID, the position and size values and VISIBLE.
  // It gives them for 9999, which is neither the current version nor the previous one.
  EXPECT_EQ(k->getGUIPersistentAttributeNameList(9999), "VERSION SHADE ANGLE ");
  // For the previous version 2 only the four leading names come back here. ReaderCases adds a
  // block for that version and then finds OLD behind them.
  EXPECT_EQ(k->getPersistentAttributeNameList(2), "PARTNAME PARENTNAME ID VERSION ");
  // Version 8 is neither current nor previous, and unlike the list above this one is then empty.
  EXPECT_EQ(k->getPersistentAttributeNameList(8), "");
  // The suffix makes the argument an unsigned long, so the lookup goes by position. Valid
  // positions are 1 to 12; 0 and 13 lie just outside and give null.
  EXPECT_EQ(k->attribute(0ul), nullptr);
  EXPECT_EQ(k->attribute(13ul), nullptr);
  EXPECT_EQ(k->attribute("NOSUCH"), nullptr);
  // An assertion rather than an expectation, because the lines below dereference the events and
  // would crash if one were absent.
  ASSERT_EQ(k->numberOfEvents(), 3u);
  EXPECT_EQ(k->event(1)->asString(), "<CREATE><Knob::Knob>");
  EXPECT_EQ(k->event(2)->asString(), "<DESTROY><Knob::~Knob>");
  EXPECT_EQ(k->event(3)->asString(), "<TURNED><Knob::turned>");
  EXPECT_EQ(k->event(4), nullptr);
  EXPECT_EQ(k->strPartType(), "Knob");
  EXPECT_EQ(k->strDLLFileName(), "dial");
  EXPECT_EQ(k->get_P_DControl(), nullptr);
}

TEST_F(PartInterface, ConstructionErrors) {
  // This local hides the fixture's knob() method inside the test; failure() still reaches the
  // method.
  const std::string knob = knobText();
  // Errors without a wording of their own share this text, which ends with the id.
  const std::string noFile = "Toolkit error: errors found in the .pkw file.  Error id is:";
  struct Case {
    const char* what;
    std::string text;
    unsigned long id;
    std::string message;  // empty: not checked
  };
  // Most rows change the valid knob file in one place, so the id can be tied to that change. The
  // limits are hit closely: 4294967296 is one more than 32 bits hold, and ELEVENCHARS is 11
  // characters long. The row with a bad page id ahead of a foreign part line expects 704, so the
  // missing class is what gets reported.
  const Case cases[] = {
      {"no part line", "nothing here\n", 704, noFile + "704"},
      {"slashes run into PKW", replaceLine(knob, "// pkw part", "//PKW PART Knob isetcanvas\n"), 704, ""},
      {"class name in another case", replaceLine(knob, "// pkw part", "// pkw part knob isetcanvas\n"), 704, ""},
      {"bad lines but no part line", "// PKW CATALOGPAGEID x\n// PKW PART Dial icanvas\n", 704, ""},
      {"unknown part kind", replaceLine(knob, "// pkw part", "// pkw part Knob ibutton\n"), 760, noFile + "760"},
      {"no catalog page", replaceLine(knob, "CATALOGPAGEID", ""), 730,
       "Toolkit error: No catalog page resource id specified."},
      {"no notebook tab text", replaceLine(knob, "NOTEBOOKTABTEXTID", ""), 737,
       "Toolkit error: No part settings notebook tab text id specified."},
      {"no current version", replaceLine(knob, "CURRENTVERSION", ""), 788, ""},
      {"no previous version", replaceLine(knob, "PREVIOUSVERSION", ""), 789, ""},
      {"previous not below current", replaceLine(knob, "PREVIOUSVERSION", "// PKW PREVIOUSVERSION 3\n"), 790, ""},
      {"help id beyond 32 bits", replaceLine(knob, "HELPID", "// PKW HELPID 4294967296\n"), 766, ""},
      {"help id not a number", replaceLine(knob, "HELPID", "// PKW HELPID 12a\n"), 766, ""},
      {"font attribute without font page", withInBlock("// PKW ATTRIBUTE FONTSIZE LONG GET\n"), 779, ""},
      {"font page without font", replaceLine(knob, "HELPID", "// PKW HELPID 25\n  x y NOTEBOOKPAGES font\n"), 778, ""},
      {"no height", replaceLine(knob, "ATTRIBUTE height", ""), 774, ""},
      {"no visible", replaceLine(knob, "ATTRIBUTE VISIBLE", ""), 797, ""},
      {"bad attribute type", withInBlock("// PKW ATTRIBUTE COLOR COLOUR GET\n"), 791, ""},
      {"bad attribute name", withInBlock("// PKW ATTRIBUTE 9LIVES LONG GET\n"), 792, ""},
      {"attribute name too long", withInBlock("// PKW ATTRIBUTE ELEVENCHARS LONG GET\n"), 792, ""},
      {"attribute without access", withInBlock("// PKW ATTRIBUTE COLOR LONG PERSISTENT\n"), 793, ""},
      {"event without id", knob + "// PKW EVENT SPUN\n", 773, ""},
      {"event with bad name", knob + "// PKW EVENT TURNED_AROUND_TWICE x\n", 772, ""},
      {"text part without direct edit", withInBlock("// PKW ATTRIBUTE label STRING GET\n"), 786, ""},
      {"bad direct edit", replaceLine(knob, "HELPID", "// PKW HELPID 25\n// PKW DIRECTEDITATTRIBUTE caption\n"),
       765, ""},
  };
  for (const auto& c : cases) {
    auto [id, text] = failure(c.text);
    // The text goes into the message as well, so a wrong id shows which other error was raised.
    EXPECT_EQ(id, c.id) << c.what << ": " << text;
    if (!c.message.empty()) {
      EXPECT_EQ(text, c.message) << c.what;
    }
  }
}

TEST_F(PartInterface, DefinitionFileIsFoundOrNamed) {
  // A bare name found nowhere.
  ::setenv("PATH", dir_.c_str(), 1);
  // PATH now names just this test's directory, which is still empty, so no file elsewhere on the
  // machine can satisfy the search.
  try {
    VendaraPartInterface("Knob", "dial", "dial", 0);
    // Reached only when the constructor returns, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const corvel::IException& e) {
    EXPECT_EQ(e.errorId(), 711u);
    EXPECT_STREQ(e.what(), "Toolkit error: could not find file dial");
  }
  // A name with a directory is not searched: ".pkw" appended, "\" read as "/".
  try {
    VendaraPartInterface("Knob", "C:\\parts\\dial", "dial", 0);
    ADD_FAILURE() << "no exception";
  } catch (const corvel::IException& e) {
    // 703 rather than 711: a name with a directory fails on reading the file, not on the search
    // for it.
    EXPECT_EQ(e.errorId(), 703u);
  }
  // Found in the current directory, with and without the extension; another extension stays.
  write("knob.pkw", knobText());
  // The same text under another extension, so the two results below can differ in the file name
  // alone.
  write("knob.txt", knobText());
  EXPECT_EQ(VendaraPartInterface("Knob", "knob", "dial", 0).definitionFileName(), dir_ + "/knob.pkw");
  EXPECT_EQ(VendaraPartInterface("Knob", "knob.txt", "dial", 0).definitionFileName(), dir_ + "/knob.txt");
  // And along PATH.
  fs::create_directories(dir_ + "/path");
  std::ofstream(dir_ + "/path/along.pkw") << knobText();
  ::setenv("PATH", (dir_ + "/nothing:" + dir_ + "/path").c_str(), 1);
  VendaraPartInterface along("Knob", "along", "dial", 0);
  // The object keeps two names: the path at which the file was found, and the name as the caller
  // gave it. The first PATH entry does not exist and is passed over.
  EXPECT_EQ(along.definitionFileName(), dir_ + "/path/along.pkw");
  EXPECT_EQ(along.strPKWFileName(), "along");
  // A directory of the name is read as it stands.
  VendaraPartInterface named("Knob", dir_ + "\\path\\along", "dial", 0);
  EXPECT_EQ(named.definitionFileName(), dir_ + "/path/along.pkw");
}

TEST_F(PartInterface, ReaderCases) {
  {
    // Names whose text occurs among the common names are skipped: without access they would fail.
    auto k = knob(withInBlock("// PKW ATTRIBUTE NAME LONG\n// PKW ATTRIBUTE PART LONG\n// PKW ATTRIBUTE id LONG\n"));
    // NAME and PART both occur within PARTNAME. The three lines add nothing, and the count stays
    // at the 12 of the plain knob file.
    EXPECT_EQ(k->numberOfAttributes(), 12u);
  }
  {
    auto k = knob(withInBlock(
        "// PKW ATTRIBUTE ALIGN STRING GET VALUES 2 %&Left side&% %&Right&% PERSISTENT\n"
        "// PKW ATTRIBUTE STEPS LONG GET VALUES 3 1\t-2 3 NOTRUNTIME PERSISTENT\n"
        "// PKW ATTRIBUTE ZOOM STRING GET SET %&&% DESCRIPTION %&Zoom 100%&%\n"
        "// PKW ATTRIBUTE NOTE STRING GET ERRORSTRING %&Bad & worse&% SET %&never closed\n"
        "// PKW ATTRIBUTE MANY LONG GET VALUES 99 1 2\n"
        "// PKW ATTRIBUTE RANGED STRING GET RANGE 1 2\n"));
    auto* align = k->attribute("ALIGN");
    ASSERT_NE(align, nullptr);
    // The enumeration keeps the quote marks, which hold "Left side" together as one value, and a
    // blank follows the last value.
    EXPECT_EQ(align->enumeration(), "%&Left side&% %&Right&% ");
    // PERSISTENT stands after the value list. It is seen only if the count of 2 covers two quoted
    // values, although the first spans two words.
    EXPECT_TRUE(align->isPersistent());
    EXPECT_TRUE(align->isValid());
    auto* steps = k->attribute("STEPS");
    // The number list keeps the tab between its words, and no blank follows it.
    EXPECT_EQ(steps->enumeration(), "1\t-2 3");
    EXPECT_TRUE(steps->isPersistent());
    EXPECT_FALSE(steps->isRunTime());
    // NOTRUNTIME keeps the attribute out of the run-time lookup, while attribute() still finds it.
    EXPECT_EQ(k->runtimeAttribute("STEPS"), nullptr);
    auto* zoom = k->attribute("ZOOM");
    EXPECT_EQ(zoom->stringValue(), "");
    EXPECT_EQ(zoom->description(), "Zoom 100");
    // SET does two things here: it adds the second access bit to GET and takes the next token as
    // the initial value.
    EXPECT_EQ(zoom->accessType(), 3);
    auto* note = k->attribute("NOTE");
    // A lone & inside the quoted text is kept, since it takes the pair &% at the end of a word to
    // close it.
    EXPECT_EQ(note->errorString(), "Bad & worse");
    EXPECT_EQ(note->stringValue(), "never closed");  // runs to the end of the line
    // The count of 99 exceeds the two words left on the line, and the list ends with them.
    EXPECT_EQ(k->attribute("MANY")->enumeration(), "1 2");
    // Kept, but marked by the settings check.
    EXPECT_FALSE(k->attribute("RANGED")->isValid());
    // The same code as the "string with range" row of the settings check. Construction does not
    // throw for it.
    EXPECT_EQ(k->attribute("RANGED")->invalidCode(), -5);
  }
  {
    // A VERSION 0 block before any version opens the current block.
    std::string t = knobText();
    t = replaceLine(t, "CURRENTVERSION", "");
    t = replaceLine(t, "STARTATTRIBUTES", "// PKW STARTATTRIBUTES VERSION 0\n");
    // The version line moves behind the block, so the reader meets the block before it knows which
    // version is current.
    t = replaceLine(t, "ENDATTRIBUTES", "// PKW ENDATTRIBUTES VERSION 0\n// PKW CURRENTVERSION 3\n");
    t = replaceLine(t, "PREVIOUSVERSION", "");
    t += "// PKW PREVIOUSVERSION 2\n";
    auto k = knob(t);
    // As many as in the plain knob file, so the whole block was taken as the current one.
    EXPECT_EQ(k->numberOfPersistentAttributes(), 11u);
  }
  {
    // Only the first description of the class is read.
    auto k = knob(knobText() + "// pkw part Knob icanvas\n// PKW HELPID 99\n");
    EXPECT_EQ(k->partKind(), 4);
    EXPECT_EQ(k->partHelpID(), 25u);
  }
  {
    // A 1,500-character line is read as 1,023 characters and the rest.
    std::string tail = "// PKW HELPID 9";
    // 1023 filler characters, the 15 of `tail` and 462 blanks make 1500. The second piece then
    // begins exactly at the slashes, and its 9 replaces the help id 25 of the file.
    std::string longLine = std::string(1023, 'x') + tail + std::string(1500 - 1023 - tail.size(), ' ') + "\n";
    auto k = knob(knobText() + longLine);
    EXPECT_EQ(k->partHelpID(), 9u);
  }
  {
    // CR LF line ends, tabs between words, a last line without a line feed.
    std::string t = knobText();
    std::string crlf;
    for (char c : t) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    // replaceLine takes the old line feed away with the line, so the new line brings its CR LF
    // along.
    auto k = knob(replaceLine(crlf, "HELPID", "//\tPKW\tHELPID\t31\r\n") + "// PKW EVENT SPUN Knob::spun");
    EXPECT_EQ(k->partHelpID(), 31u);
    EXPECT_EQ(k->event(4)->asString(), "<SPUN><Knob::spun>");
  }
  {
    // The previous-version block: a name used by the current block stays out only when the
    // current block came first.
    std::string t = knobText() + "// PKW STARTATTRIBUTES VERSION 2\n// PKW ATTRIBUTE SHADE STRING GET\n"
                                 "// PKW ATTRIBUTE OLD LONG GET SET 4 PERSISTENT\n// PKW ENDATTRIBUTES VERSION 2\n"
                                 "// PKW ATTRIBUTE STRAY LONG GET\n";
    auto k = knob(t);
    // SHADE stands in both blocks and is left out, as the current block came first. OLD follows
    // the four common names.
    EXPECT_EQ(k->getPersistentAttributeNameList(2), "PARTNAME PARENTNAME ID VERSION OLD ");
    // Written after the end of its block, the line is ignored. OLD is known to the version 2 list
    // but not to the lookup by name.
    EXPECT_EQ(k->attribute("STRAY"), nullptr);
    EXPECT_EQ(k->attribute("OLD"), nullptr);
  }
}

TEST_F(PartInterface, CopyOwnsItsAttributes) {
  auto original = knob(knobText());
  // Loaded before the copy is made, so the null library of the copy shows that a handle is not
  // carried over.
  original->loadPartDLL();
  VendaraPartInterface copy(*original);
  EXPECT_EQ(copy.partLibrary(), nullptr);
  ASSERT_EQ(copy.numberOfAttributes(), original->numberOfAttributes());
  EXPECT_NE(copy.attribute("SHADE"), original->attribute("SHADE"));
  EXPECT_EQ(copy.attribute("SHADE")->stringValue(), "pale blue");
  EXPECT_EQ(copy.getGUIPersistentAttributeNameList(3), "VERSION SHADE ANGLE ");
  EXPECT_EQ(copy.numberOfRuntimeAttributes(), original->numberOfRuntimeAttributes());
  EXPECT_EQ(copy.event(3)->id(), "Knob::turned");
  original.reset();
  // Bound to the copy: forwarding asks the copy (the sanitizer would catch the original).
  EXPECT_EQ(copy.attribute("SHADE")->setFromString("grey"), 0);
  EXPECT_EQ(copy.attribute("SHADE")->stringValue(), "grey");
  // The copy starts without a library but can load one for itself, even after the original is
  // gone.
  copy.loadPartDLL();
  EXPECT_NE(copy.partLibrary(), nullptr);

  // The target already holds a full set of attributes. After the assignment there are 12 and not
  // 24, so the old ones are replaced.
  auto other = knob(knobText());
  *other = copy;
  EXPECT_EQ(other->numberOfAttributes(), 12u);
  EXPECT_EQ(other->attribute("SHADE")->stringValue(), "grey");
  // `copy` has its library loaded by now, so assignment leaves the handle behind just as copying
  // does.
  EXPECT_EQ(other->partLibrary(), nullptr);
}

TEST_F(PartInterface, PartLibraryByModuleName) {
  // All three spellings lead to libdial.so: the directory and the extension are dropped, the name
  // is put in lower case, and "lib" and ".so" are added.
  for (const char* name : {"C:\\parts\\DIAL.DLL", "dial", "dial.Dll"}) {
    auto k = knob(knobText(), name);
    k->loadPartDLL();
    ASSERT_NE(k->partLibrary(), nullptr) << name;
    EXPECT_EQ(fs::path(k->partLibrary()->path()).filename(), "libdial.so") << name;
    auto* entry = k->partLibrary()->entryAs<PkwPartInterfaceFn>(kPkwPartInterfaceName);
    ASSERT_NE(entry, nullptr);
    std::string type = "Knob", command = "GET", attribute = "SHADE", text;
    corvel::IWindow *parent = nullptr, *window = nullptr;
    // Both numbers start at 0, so the -7 and 7 found afterwards were written by the library's
    // entry.
    std::int32_t l = 0;
    std::uint32_t u = 0;
    EXPECT_EQ(entry(type, command, parent, window, attribute, text, l, u), 0);
    EXPECT_EQ(text, "dial:Knob GET SHADE");
    EXPECT_EQ(l, -7);
    EXPECT_EQ(u, 7u);
  }
  // Not in the current directory, even when a library of that name lies there.
  fs::copy_file(VANT_TEST_PLUGIN_DIR "/libdial.so", dir_ + "/libhere.so");
  // By the naming rule HERE.DLL becomes libhere.so, exactly the file that was just copied here, so
  // the failure comes from the place and not from the name.
  auto k = knob(knobText(), "HERE.DLL");
  try {
    k->loadPartDLL();
    ADD_FAILURE() << "loaded";
  } catch (const corvel::IAccessError& e) {
    // Stops the test when the list is empty, because the next lines read its first element.
    ASSERT_EQ(e.locations().size(), 1u);
    EXPECT_EQ(e.locations()[0].module, "ymapi");
    EXPECT_EQ(e.locations()[0].function, "VendaraPartInterface::loadPartDLL()");
    EXPECT_NE(std::string(e.what()).find("HERE"), std::string::npos);
  }
  EXPECT_EQ(k->partLibrary(), nullptr);
  // The error is also written to the log, with its type and the place it was thrown from.
  std::string log = readFile(corvel::IException::logPath());
  EXPECT_NE(log.find("IAccessError"), std::string::npos);
  EXPECT_NE(log.find("ymapi VendaraPartInterface::loadPartDLL()"), std::string::npos);
}

TEST_F(PartInterface, EnvironmentSettings) {
  // Separators at the end are cut: both slashes of "/opt/tools//" go, and "D:" loses its colon.
  // "X:/" loses only the slash, so a colon that the cut uncovers stays.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\TOOLS\\", "C:\\TOOLS"}, {"D:", "D"}, {"X:/", "X:"}, {"/opt/tools//", "/opt/tools"}, {"", ""}};
  for (const auto& [value, want] : cases) {
    ::setenv("PARTTESTVAR", value, 1);
    EXPECT_EQ(getEnvVariable("PARTTESTVAR"), want) << value;
  }
  ::setenv("PARTTESTVAR", "from-env", 1);
  auto store = platform::system::ProfileStore::open("ZRNCVANT.INI");
  // Had the write failed, the lookup below would fall back on the environment and mislead, so the
  // test stops here.
  ASSERT_TRUE(store.setText("Environment", "PARTTESTVAR", "stored/"));
  // The stored value wins over "from-env", and its trailing slash is cut in the same way.
  EXPECT_EQ(getEnvVariable("PARTTESTVAR"), "stored");
  ::unsetenv("PARTTESTVAR");
  EXPECT_EQ(getEnvVariable("PARTNOSUCHVAR"), "");
}

}  // namespace
