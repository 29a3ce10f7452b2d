/*
 * Reads registration tables into entries and answers lookups by class name. A table is found by
 * its name, read line by line through TextFile, and each line becomes an entry, a comment or an
 * include that is loaded in place by recursion. A malformed line ends the load with
 * PyxExBadRegTable. The joined name strings are built on first request and kept until reloadTable
 * clears them together with the entries.
 */
#include "partlist/registry.h"

#include "partlist/pyx.h"
#include "platform/system/paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

constexpr int kLineSize = 2048;  // 2,047 characters a line

// Runs of blanks and tabs count as one separator, so "A  B" gives two words and a blank line gives
// none.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > b) w.push_back(line.substr(b, i - b));
  }
  return w;
}

// The second word of a two-word key, else the key.
std::string keyOf(const char* key) {
  // "x Knob" gives "Knob", and "Knob" gives itself.
  auto w = words(key ? key : "");
  if (w.size() > 1) return w[1];
  return key ? key : "";
}

}  // namespace

// ---- The line reader ---------------------------------------------------------------------------

std::unique_ptr<TextFile> TextFile::readTextFile(const std::string& path, const char*) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw PyxExBadInput("ascfile", __LINE__);
  std::unique_ptr<TextFile> t(new TextFile());
  struct stat st {};
  try {
    // The throw only leads to the fallback below, which a failed allocation of the buffer reaches
    // too.
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) throw std::bad_alloc();
    t->buffer_.resize(static_cast<std::size_t>(st.st_size));
    std::size_t n = std::fread(t->buffer_.data(), 1, t->buffer_.size(), f);
    t->buffer_.resize(n);
    // file_ stays null on this path, which is how readLine knows to serve from buffer_.
    std::fclose(f);
  } catch (const std::bad_alloc&) {
    // Not held whole (or not a regular file): read line by line.
    t->buffer_.clear();
    t->file_ = f;
  }
  return t;
}

TextFile::~TextFile() {
  if (file_) std::fclose(file_);
}

int TextFile::readLine(char* buffer, int size) {
  tooLong_ = false;
  if (!buffer || size < 2) return 0;
  std::string line;
  if (file_) {
    // At most size-1 characters up to and including a line feed.
    std::vector<char> b(static_cast<std::size_t>(size));
    if (!std::fgets(b.data(), size, file_)) return 0;
    line = b.data();
    if (!line.empty() && line.back() == '\n')
      line.pop_back();
    else if (static_cast<int>(line.size()) == size - 1 && !std::feof(file_)) {
      tooLong_ = true;
      // The rest of the long line is passed over.
      for (int c; (c = std::fgetc(file_)) != EOF && c != '\n';) {
      }
    }
  } else {
    if (next_ >= buffer_.size()) return 0;
    std::size_t lf = buffer_.find('\n', next_);
    std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
    line = buffer_.substr(next_, end - next_);
    // A last line without a line feed still counts: next_ then stands at the end and the following
    // call returns 0.
    next_ = lf == std::string::npos ? buffer_.size() : lf + 1;
  }
  // Cutting at the CR makes tables with CR LF endings read like those with LF alone.
  if (auto cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
  if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  // With a size of 2048, 2,047 characters fit beside the closing null; a line of 2,108 is cut and
  // flagged.
  if (line.size() > static_cast<std::size_t>(size - 1)) {
    tooLong_ = true;
    line.resize(static_cast<std::size_t>(size - 1));
  }
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return 1;
}

// ---- Entries -------------------------------------------------------------------------------------

VendorRegistryEntry::VendorRegistryEntry(const std::string& line) {
  auto w = words(line);
  // Missing words become empty strings, so a line of three words still makes a complete entry.
  auto at = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  className_ = at(0);
  dllName_ = at(1);
  vendorType_ = at(2);
  fourthWord_ = at(3);
  definitionFileName_ = at(4);
}

// vendorType_ takes no part: "A B YMP c d" equals "A B CPP c d".
bool VendorRegistryEntry::operator==(const VendorRegistryEntry& o) const {
  return className_ == o.className_ && dllName_ == o.dllName_ && fourthWord_ == o.fourthWord_ &&
         definitionFileName_ == o.definitionFileName_;
}

// ---- The registry --------------------------------------------------------------------------------

VendorRegistry::VendorRegistry(const std::string& tableName) : tableName_(tableName) { loadTable(tableName); }

VendorRegistry::~VendorRegistry() = default;

void VendorRegistry::loadTable(const std::string& fileName) {
  std::vector<std::string> reading;
  load(fileName, reading);
}

void VendorRegistry::load(const std::string& fileName, std::vector<std::string>& reading) {
  auto found = platform::system::findFileForOpen(fileName);
  if (!found) throw PyxExBadRegTable("vendreg", __LINE__);
  // A table that includes itself, directly or through others, would never end.
  char real[PATH_MAX];
  // The resolved path is compared, so one file reached under two spellings or through a link is
  // still recognized.
  std::string identity = ::realpath(found->c_str(), real) ? std::string(real) : *found;
  for (const auto& r : reading)
    if (r == identity) throw PyxExBadRegTable("vendreg", __LINE__);
  std::unique_ptr<TextFile> file;
  try {
    file = TextFile::readTextFile(*found, "r");
  } catch (const PyxExBadInput&) {
    throw PyxExBadRegTable("vendreg", __LINE__);
  }
  reading.push_back(identity);
  char buf[kLineSize];
  while (file->readLine(buf, sizeof buf)) {
    if (file->lastLineTooLong()) throw PyxExBadRegTable("vendreg", __LINE__);
    std::string line = buf;
    if (!line.empty() && line[0] == '#') {
      auto w = words(line);
      // A line starting with # has at least one word, so w[0] exists. Anything but exactly
      // "#include" there is a comment.
      if (w[0] != "#include") continue;
      // Quotes do not hold words together: "a b.tbl" makes three words with the directive and is
      // refused.
      if (w.size() != 2) throw PyxExBadRegTable("vendreg", __LINE__);
      std::string name = w[1];
      if (!name.empty() && name.front() == '"') name.erase(0, 1);
      if (!name.empty() && name.back() == '"') name.pop_back();
      // Included entries land at the place of the include, which matters because find returns the
      // first match.
      load(name, reading);
      continue;
    }
    // A blank line has no words and fails here, as does a short line with a blank before its #.
    if (words(line).size() < 3) throw PyxExBadRegTable("vendreg", __LINE__);
    entries_.push_back(std::make_unique<VendorRegistryEntry>(line));
  }
  // Only files still being read are listed, so a table may be included twice in a row but not
  // inside itself.
  reading.pop_back();
}

void VendorRegistry::reloadTable(const char* fileName) {
  // The joined strings must go with the entries they came from. Pointers handed out earlier by
  // find or the lookups end here as well.
  cppNames_.clear();
  partInfo_.clear();
  entries_.clear();
  loadTable(fileName ? std::string(fileName) : tableName_);
}

const VendorRegistryEntry* VendorRegistry::find(const char* key) const {
  const std::string k = keyOf(key);
  for (const auto& e : entries_)
    if (e->className() == k) return e.get();
  return nullptr;
}

const char* VendorRegistry::vendorTypeOf(const char* key) const {
  auto* e = find(key);
  return e ? e->vendorType().c_str() : nullptr;
}
const char* VendorRegistry::dllNameOf(const char* key) const {
  auto* e = find(key);
  return e ? e->dllName().c_str() : nullptr;
}
const char* VendorRegistry::definitionFileOf(const char* key) const {
  auto* e = find(key);
  return e ? e->definitionFileName().c_str() : nullptr;
}
const char* VendorRegistry::fourthWordOf(const char* key) const {
  auto* e = find(key);
  return e ? e->fourthWord().c_str() : nullptr;
}

// Positions count from 1; 0 and anything past the last entry give null.
const VendorRegistryEntry* VendorRegistry::entry(unsigned long position) const {
  if (position < 1 || position > entries_.size()) return nullptr;
  return entries_[position - 1].get();
}

std::string VendorRegistry::cppClassNames() {
  // An empty string means not built yet, so without CPP entries the loop simply runs again.
  if (cppNames_.empty())
    for (const auto& e : entries_)
      if (e->vendorType() == "CPP") cppNames_ += e->className() + " ";
  return cppNames_;
}

std::string VendorRegistry::vendorPartInfo() {
  if (partInfo_.empty())
    for (const auto& e : entries_)
      if (e->vendorType() == "YMP")
        partInfo_ += e->className() + " " + e->definitionFileName() + " " + e->dllName() + " ";
  return partInfo_;
}
