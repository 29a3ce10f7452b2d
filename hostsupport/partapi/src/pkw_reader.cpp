// The reader of part definition files: directive lines "// PKW <keyword> <values>" among any
// other text, describing one part class each.
#include "partapi/part_interface.h"

#include "platform/system/paths.h"
#include "words.h"

#include <cstring>
#include <string>
#include <vector>

using namespace partapi::detail;

// ---- The line reader ---------------------------------------------------------------------------

int VendorPKWFile::openNoSearch(const std::string& path, const char* mode) {
  close();
  file_ = std::fopen(path.c_str(), mode);
  return file_ != nullptr;
}

// Returns 1 with a line whose end is removed, or 0 at the end of the file, on a read error or
// without an open file. A line longer than the buffer comes in pieces: with 1,024 bytes the first
// call gives 1,023 characters and the next call goes on from there, as if on a new line.
int VendorPKWFile::read1Line(char* buffer, int size) {
  if (!file_ || size < 2 || !std::fgets(buffer, size, file_)) return 0;
  // An embedded NUL ends the line early; the rest of that buffer is dropped.
  std::size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') {
    buffer[--n] = '\0';
    // Text mode of the workstation's C library: CR LF is a line end too.
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
  }
  return 1;
}

void VendorPKWFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::string VendorPKWFile::getFullPathName(const std::string& name, const std::string&, const std::string&) {
  auto found = platform::system::findFileForOpen(name);
  return found ? *found : std::string();
}

// ---- Words of a line ---------------------------------------------------------------------------

namespace {

// "//" and "PKW" (any case) as the first two whole words.
bool isDirective(const std::vector<Word>& w) {
  return w.size() >= 2 && w[0].text == "//" && upper(w[1].text) == "PKW";
}

// 1 to 10 characters: the first from A-Z $ # @, the others also digits and "_".
bool validName(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  auto first = [](char c) { return (c >= 'A' && c <= 'Z') || c == '$' || c == '#' || c == '@'; };
  if (!first(n[0])) return false;
  for (std::size_t i = 1; i < n.size(); ++i) {
    char c = n[i];
    if (!first(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// A version word: its leading digits, 0 when there are none; nothing when they exceed 32 bits,
// so that such a block matches no version.
std::optional<std::uint32_t> versionWord(const std::string& s) {
  // The limit is tested after every digit, so the 64-bit sum cannot overflow however long the word
  // is. "12b" gives 12, "abc" gives 0 and "4294967296" gives nothing.
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

bool endsWithClose(const std::string& w) { return w.size() >= 2 && w.compare(w.size() - 2, 2, "&%") == 0; }

// Every "%" and "&" at either end removed.
std::string stripMarks(const std::string& s) {
  // Marks inside the text stay: "%&R&D&%" becomes "R&D". A word made only of marks becomes empty.
  std::size_t b = s.find_first_not_of("%&");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of("%&");
  return s.substr(b, e - b + 1);
}

constexpr std::size_t kLineBuffer = 1024;  // 1,023 characters a line

}  // namespace

// ---- Values --------------------------------------------------------------------------------------

int VendaraPartInterface::getString(const std::string& line, unsigned long& index, std::string& value) const {
  // index counts words from 1 and is left on the last word of the value, so callers still have to
  // step past it. In "DESCRIPTION %&A big box&% GET", index 2 gives "%&A big box&%" and becomes 4.
  // The marks stay in the value. An index outside the line gives an empty value and is not
  // changed.
  auto words = splitWords(line);
  const std::size_t n = words.size();
  if (index < 1 || index > n) {
    value.clear();
    return 1;
  }
  const std::string& w = words[index - 1].text;
  if (w == "%&&%" || w.find("%&") == std::string::npos) {
    value = w;
    return 1;
  }
  const auto npos = std::string::npos;
  std::size_t p = line.find(w);
  std::size_t o1 = line.find("%&", p);
  std::size_t o2 = o1 == npos ? npos : line.find("%&", o1 + 1);
  std::size_t c1 = line.find("&%", p);
  std::size_t c2 = c1 == npos ? npos : line.find("&%", c1 + 1);
  std::size_t j = index;
  auto toClose = [&] {
    while (!endsWithClose(words[j - 1].text) && j < n) ++j;
  };
  // Without a closing word j stops at the last word, so an unclosed value runs to the end of the
  // line.
  toClose();
  // A "%&" inside the value: the value runs on to the next closing word.
  if (o2 != npos && c1 != npos && o2 < c1 && (c2 == npos || c2 > c1 + 2) && j < n) {
    ++j;
    toClose();
  }
  std::size_t begin = words[index - 1].begin;
  std::size_t end = words[j - 1].begin + words[j - 1].text.size();
  value = line.substr(begin, end - begin);
  index = static_cast<unsigned long>(j);
  return 1;
}

bool VendaraPartInterface::attributeAlreadyUsed(const std::string& name) const {
  // Only the names of the current version are searched, so an attribute that just the previous
  // version has does not count in verifyPKWValues.
  return currentNames_.find(name) != std::string::npos;
}

// ---- One attribute line ------------------------------------------------------------------------

unsigned long VendaraPartInterface::parseAttributesForThisVersion(const std::string& line, unsigned long current) {
  // Word 4 is the name and word 5 the type; options follow from word 6, and unknown ones are
  // skipped. i counts from 1 but w from 0, so w[i] is the word after the option. The first error
  // is the one returned, yet the rest of the line is still read and the attribute is added all the
  // same.
  auto w = splitWords(line);
  const std::size_t n = w.size();
  unsigned long error = 0;
  auto fail = [&](unsigned long id) {
    if (!error) error = id;
  };
  auto a = std::make_unique<VendaraPartAttribute>(upper(wordAt(w, 4)), this);
  const std::string name = a->name();
  if (!validName(name)) fail(792);
  // Either name makes verifyPKWValues insist on a DIRECTEDITATTRIBUTE line.
  if (name == "TEXT" || name == "LABEL") textType_ = 1;
  const std::string type = upper(wordAt(w, 5));
  if (type == "LONG")
    a->setAttributeType(OIM_LONG);
  else if (type == "UNSIGNEDLONG")
    a->setAttributeType(OIM_UNSIGNEDLONG);
  else if (type == "STRING")
    a->setAttributeType(OIM_STRING);
  else
    fail(791);
  const bool number = a->type() == OIM_LONG || a->type() == OIM_UNSIGNEDLONG;

  std::string setValue;
  for (unsigned long i = 6; i <= n; ++i) {
    const std::string opt = upper(w[i - 1].text);
    if (opt == "GET") {
      a->setAttributeReadWrite(OIM_GETTABLE);
    } else if (opt == "SET") {
      a->setAttributeReadWrite(OIM_SETTABLE);
      // Whatever follows SET is taken as the initial value, even an option word: "SET GET" sets
      // the value "GET" and leaves the attribute without GET.
      if (i < n) getString(line, ++i, setValue);
    } else if (opt == "PERSISTENT") {
      a->setPersistent(1);
    } else if (opt == "NOTRUNTIME") {
      a->setRunTime(0);
    } else if (opt == "VALUES") {
      // In "// PKW ATTRIBUTE X LONG VALUES 3 10 20 30" the count is word 7, so i becomes 7, last
      // becomes 10 and the values are "10 20 30". i then rests on word 10, and the loop continues
      // after it.
      std::uint32_t count = i < n ? leadingUnsigned(w[i++].text) : 0;
      std::string values;
      if (number) {
        // The words as they stand in the line; a count beyond the words present reads no further.
        std::size_t last = std::min<std::size_t>(i + count, n);
        if (count > 0 && last > i)
          values = line.substr(w[i].begin, w[last - 1].begin + w[last - 1].text.size() - w[i].begin);
        i = static_cast<unsigned long>(last);
      } else {
        // The count is of values, not words, because getString moves i over a marked text of
        // several words.
        for (std::uint32_t k = 0; k < count && i < n; ++k) {
          std::string v;
          getString(line, ++i, v);
          values += v + " ";
        }
      }
      a->setEnumeration(values);
    } else if (opt == "RANGE") {
      if (number) {
        std::int32_t low = leadingSigned(wordAt(w, i + 1));
        std::int32_t high = leadingSigned(wordAt(w, i + 2));
        i = static_cast<unsigned long>(std::min<std::size_t>(i + 2, n));
        a->setRange({low, high});
      } else {
        a->setRange({0, 0});
      }
    } else if (opt == "DESCRIPTION" || opt == "ERRORSTRING") {
      std::string v;
      if (i < n) getString(line, ++i, v);
      if (opt == "DESCRIPTION")
        a->setDescription(stripMarks(v));
      else
        a->setErrorString(stripMarks(v));
    }
  }
  if (!a->isGettable() && !a->isSettable()) fail(793);
  a->validatePkwSettings();
  a->setInitialValue(setValue);
  (current ? currentNames_ : previousNames_) += name + " ";
  addAttribute(std::move(a), current);
  return error;
}

// ---- The file ------------------------------------------------------------------------------------

void VendaraPartInterface::readHeaderDirective(const std::string& line, unsigned long& error) {
  // A keyword that matches nothing is ignored, which lets the ATTRIBUTE and ENDATTRIBUTES lines of
  // a block for some other version pass without effect. error is written only on failure, and the
  // caller then stops reading.
  const auto w = splitWords(line);
  const std::string kw = upper(wordAt(w, 3));
  const std::string value = wordAt(w, 4);
  // Ties a keyword to the member it fills and to the error for a value that is not a whole number.
  struct IdDirective {
    const char* keyword;
    std::uint32_t VendaraPartInterface::*field;
    unsigned long error;
  };
  static const IdDirective kIds[] = {
      {"CATALOGPAGEID", &VendaraPartInterface::catalogPageId_, 762},
      {"DESCRIPTIONID", &VendaraPartInterface::descriptionId_, 764},
      {"HELPID", &VendaraPartInterface::helpId_, 766},
      {"HELPTABLEID", &VendaraPartInterface::helpTableId_, 794},
      {"NOTEBOOKHELPTITLEID", &VendaraPartInterface::helpTitleId_, 795},
      {"HELPATTRIBUTEPAGEID", &VendaraPartInterface::helpAttributePageId_, 796},
      {"ICONID", &VendaraPartInterface::iconId_, 767},
      {"NOTEBOOKTITLEID", &VendaraPartInterface::notebookTitleId_, 768},
      {"NOTEBOOKTABTEXTID", &VendaraPartInterface::notebookTabTextId_, 769},
      {"PREFIXID", &VendaraPartInterface::prefixId_, 770},
  };
  if (kw == "PREVIOUSVERSION") {
    if (auto v = wholeNumber(value)) {
      previousVersion_ = *v;
      hasPreviousVersion_ = 1;
    } else {
      error = 761;
    }
  } else if (kw == "ISTABSTOPTYPE") {
    const std::string v = upper(value);
    if (v == "TRUE" || v == "FALSE")
      tabStopType_ = v == "TRUE";
    else
      error = 763;
  } else if (kw == "DIRECTEDITATTRIBUTE") {
    directEditAttribute_ = upper(value);
    if (directEditAttribute_ != "TEXT" && directEditAttribute_ != "LABEL") error = 765;
  } else if (kw == "CURRENTVERSION") {
    if (auto v = wholeNumber(value)) {
      currentVersion_ = *v;
      hasCurrentVersion_ = 1;
      if (currentAttributes_.size() >= 4) currentAttributes_[3]->setUnsignedLongValue(*v);
    } else {
      error = 771;
    }
  } else {
    for (const auto& d : kIds) {
      if (kw != d.keyword) continue;
      if (auto v = wholeNumber(value))
        this->*d.field = *v;
      else
        error = d.error;
      break;
    }
  }
}

void VendaraPartInterface::readAttributeBlock(VendorPKWFile& file, unsigned long version, unsigned long current,
                                              unsigned long& error, bool& atEnd) {
  // Reads up to the end line of the same version; an end line for another version is passed over.
  // Names found in currentNames_ are skipped, so the first of two equal names in the current block
  // wins, and a previous block read after it does not add them again.
  char buf[kLineBuffer];
  while (true) {
    if (!file.read1Line(buf, sizeof buf)) {
      atEnd = true;  // a block without its end line runs to the end of the file
      return;
    }
    std::string line = buf;
    auto w = splitWords(line);
    if (isDirective(w) && upper(wordAt(w, 3)) == "ENDATTRIBUTES" && upper(wordAt(w, 4)) == "VERSION") {
      auto v = versionWord(wordAt(w, 5));
      if (v && *v == version) return;
      continue;
    }
    if (upper(wordAt(w, 3)) != "ATTRIBUTE") continue;
    if (attributeAlreadyUsed(upper(wordAt(w, 4)))) continue;
    error = parseAttributesForThisVersion(line, current);
    if (error) return;
  }
}

unsigned long VendaraPartInterface::parsePKWDefinitionFile() {
  // Returns 0 or an error number: 703 when the file cannot be opened, 704 when it does not
  // describe this part. An error in a line ends the reading and is returned without running
  // verifyPKWValues.
  VendorPKWFile file;
  if (!file.openNoSearch(definitionFile_, "r")) return 703;
  char buf[kLineBuffer];
  bool found = false;
  unsigned long error = 0;
  while (!found && file.read1Line(buf, sizeof buf)) {
    auto w = splitWords(buf);
    // Keywords match in any case, but the part type must match exactly.
    if (!isDirective(w) || upper(wordAt(w, 3)) != "PART" || wordAt(w, 4) != partType_) continue;
    found = true;
    static const char* const kKinds[] = {"IFRAMEWINDOW", "ICANVAS", "IMULTICELLCANVAS",
                                         "INOTEBOOK", "ISETCANVAS", "ISPLITCANVAS"};
    const std::string k = upper(wordAt(w, 5));
    // Set as an error first and cleared only by a known kind, whose place in kKinds becomes kind_:
    // ISETCANVAS gives 4.
    error = 760;
    for (int i = 0; i < 6; ++i)
      if (k == kKinds[i]) {
        kind_ = i;
        error = 0;
      }
  }
  bool atEnd = false;
  while (found && !error && !atEnd && file.read1Line(buf, sizeof buf)) {
    std::string line = buf;
    auto w = splitWords(line);
    const bool directive = isDirective(w);
    const std::string kw = upper(wordAt(w, 3));
    if (directive && kw == "PART") break;  // the next class's description
    if (kw == "NOTEBOOKPAGES") {
      for (std::size_t i = 4; i <= w.size(); ++i) {
        const std::string page = upper(w[i - 1].text);
        if (page == "BKGDCOLOR") withBkgdColorPage_ = 1;
        if (page == "FRGDCOLOR") withFrgdColorPage_ = 1;
        if (page == "FONT") withFontPage_ = 1;
      }
      continue;
    }
    if (!directive) continue;
    if (kw == "STARTATTRIBUTES") {
      if (upper(wordAt(w, 4)) != "VERSION") continue;
      auto v = versionWord(wordAt(w, 5));
      if (!v) continue;
      // The block is compared with the versions read so far, so the CURRENTVERSION and
      // PREVIOUSVERSION lines must stand above the blocks. If the two are equal the block counts
      // as current, and verifyPKWValues later answers 790.
      if (*v == currentVersion_)
        readAttributeBlock(file, *v, 1, error, atEnd);
      else if (*v == previousVersion_)
        readAttributeBlock(file, *v, 0, error, atEnd);
    } else if (kw == "EVENT") {
      const std::string name = upper(wordAt(w, 4));
      const std::string id = wordAt(w, 5);
      if (!validName(name))
        error = 772;
      else if (id.empty())
        error = 773;
      else
        events_.push_back(std::make_unique<VendaraPartEvent>(name, id));
    } else {
      readHeaderDirective(line, error);
    }
  }
  file.close();
  if (!found) return 704;
  if (error) return error;
  return verifyPKWValues();
}

unsigned long VendaraPartInterface::verifyPKWValues() {
  // The checks run in a fixed order and the first broken rule is returned. Versions must rise:
  // current 2 with previous 1 passes, 2 with 2 gives 790.
  if (!hasCurrentVersion_) return 788;
  if (!hasPreviousVersion_) return 789;
  if (previousVersion_ >= currentVersion_) return 790;
  static const std::pair<const char*, unsigned long> kRequired[] = {
      {"HEIGHT", 774}, {"WIDTH", 775}, {"LEFT", 776}, {"BOTTOM", 777}, {"VISIBLE", 797}};
  for (const auto& [name, id] : kRequired)
    if (!attributeAlreadyUsed(name)) return id;
  struct Paired {
    int VendaraPartInterface::*flag;
    const char* name;
    unsigned long missing, extra;
  };
  static const Paired kPaired[] = {
      {&VendaraPartInterface::withFontPage_, "FONT", 778, 779},
      {&VendaraPartInterface::withBkgdColorPage_, "BACKMIX", 780, 781},
      {&VendaraPartInterface::withFrgdColorPage_, "FOREMIX", 782, 783},
      {&VendaraPartInterface::tabStopType_, "TABSTOP", 784, 785},
  };
  // Flag and attribute must agree both ways: a FONT page without a FONT attribute gives 778, the
  // attribute without the page 779.
  for (const auto& p : kPaired) {
    bool present = attributeAlreadyUsed(p.name);
    if (this->*p.flag && !present) return p.missing;
    if (!(this->*p.flag) && present) return p.extra;
  }
  if (textType_) {
    if (directEditAttribute_.empty()) return 786;
    // Reached, for example, when the directive names LABEL but the current version has only TEXT.
    if (!attributeAlreadyUsed(directEditAttribute_)) return 787;
  }
  return 0;
}
