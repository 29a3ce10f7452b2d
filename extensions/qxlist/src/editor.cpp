// The editor calls of the error list, its resource texts and pictures, and small text helpers.
#include "list.h"

#include "corvel/graphics.h"
#include "corvel/resources.h"
#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "quiledit/extension.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace qxlist {

// Wraps the editor's C calls for std::string, fetches texts and pictures by id, and holds the
// helpers that take answers and command words apart. A query or lookup that finds nothing gives an
// empty string or image, not an error.
int command(const std::string& line) { return QuilCommand(line.c_str()); }

int call(const std::string& w, const std::string& parms) { return QuilCall(w.c_str(), parms.c_str()); }

std::string query(const std::string& item) {
  std::string buffer(QUIL_QUERY_ANSWER + 1, '\0');
  const char* answer = QuilQuery(item.c_str(), buffer.data());
  if (!answer) return {};
  // Copies up to the first zero byte, leaving out the unused rest of the buffer.
  return std::string(buffer.c_str());
}

// Counts from 1: word("LINENUMBER 12", 2) gives "12". An n of 0 or past the last word gives an
// empty string.
std::string word(const std::string& text, std::size_t n) {
  std::istringstream in(text);
  std::string w;
  for (std::size_t i = 0; i < n; ++i)
    if (!(in >> w)) return {};
  return w;
}

std::string quoted(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool equalNoCase(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The whole text must be digits, so "-5", " 5" and "12x" give the fallback. So does a value that
// overflows or lies outside lo to hi, which is not clamped: number("500", 0, 99, 7) is 7.
long long number(const std::string& text, long long lo, long long hi, long long fallback) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return fallback;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return fallback;
  return v;
}

std::string listText(unsigned long id) { return corvel::IResourceLibrary::loadString(id, kResources); }

std::string utilText(unsigned long id) {
  const auto& file = platform::system::MessageFile::shared("ZRNUTLRC.MSG");
  const platform::system::Message* m = file.find(static_cast<int>(id));
  return m ? m->text : std::string();
}

namespace {
// The first library directory with a matching name wins; letter case does not matter.
corvel::IImage picture(const std::string& library, unsigned long id) {
  const std::string file = library + "-" + std::to_string(id) + ".png";
  for (const std::string& dir : platform::system::libraryDirectories())
    if (auto path = platform::system::findFileNoCase(dir, file)) return corvel::IImage::load(*path);
  return corvel::IImage();
}
}  // namespace

corvel::IImage listPicture(unsigned long id) { return picture(kResources, id); }
corvel::IImage editorPicture(unsigned long id) { return picture("QUILRES", id); }

// An empty first insert still replaces %1, but %2 to %4 stay in the text when theirs is empty.
// Inserted text is not scanned again: "%1 of %2" with "a%2" and "" gives "a%2 of %2".
std::string insertTexts(std::string text, const std::string& i1, const std::string& i2,
                        const std::string& i3, const std::string& i4) {
  const std::string* inserts[] = {&i1, &i2, &i3, &i4};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '4') {
      int n = text[i + 1] - '1';
      if (n == 0 || !inserts[n]->empty()) {
        out += *inserts[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace qxlist
