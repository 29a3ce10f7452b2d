// The print settings of the last PRINT and the font of each printer, kept in the settings store
// under "Print_Task" (printer SOH driver) and "Print_Fonts" (per printer: name SOH face SOH size
// SOH seven flag digits SOH), and the list of installed printers.
#include "commands/setquery/settings_store.h"
#include "platform/system/profile_store.h"
#include "print/print.h"

#include <corvel/graphics.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {
// Turns print settings and printer fonts into separator-delimited text and back, and looks up
// installed printers by name or index. Callers share one SavedPrintSettings, filled from the store
// on first use and then kept in memory. Reads go through loadprintsettings, while putprintsettings
// updates that memory and writes both keys. PrinterList is independent of the store and copies the
// installed printers when it is built.
constexpr char kSeparator = '\x01';
constexpr size_t kFontsKept = 4;  // entries "Print_Fonts" holds

std::string readKey(const char* key) {
  auto* store = editorsettings::store();
  if (!store) return {};
  return store->getText(editorsettings::kApplication, key).value_or(std::string());
}

// The text up to the next separator from `at` on; false when there is none.
bool takeField(const std::string& text, size_t& at, std::string& field) {
  size_t end = text.find(kSeparator, at);
  if (end == std::string::npos) return false;
  field = text.substr(at, end - at);
  at = end + 1;
  return true;
}
}  // namespace

SavedPrintSettings& savedPrintSettings() {
  static SavedPrintSettings saved;
  return saved;
}

void loadprintsettings(SavedPrintSettings& saved) {
  // A second load would replace settings changed since the first one.
  if (saved.loaded) return;
  saved.printerFonts.clear();
  const std::string fonts = readKey("Print_Fonts");
  const std::string task = readKey("Print_Task");

  size_t cut = task.find(kSeparator);
  saved.settings.printerName = task.substr(0, cut);
  // A task without a separator is all printer name, and the driver stays empty.
  saved.settings.driverName = cut == std::string::npos ? std::string() : task.substr(cut + 1);

  size_t at = 0;
  while (at < fonts.size()) {
    std::string name, face, size, flags;
    if (!takeField(fonts, at, name) || !takeField(fonts, at, face) ||
        !takeField(fonts, at, size) || !takeField(fonts, at, flags))
      break;  // a cut entry ends the list: nothing after it can be told apart
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old value would reject a good
    // size.
    errno = 0;
    long points = std::strtol(size.c_str(), &end, 10);
    // All four fields are already consumed, so continue resumes at the next entry. The range test
    // matters where long is wider than 32 bits.
    if (size.empty() || *end || errno || points < INT32_MIN || points > INT32_MAX) continue;
    PrinterFont entry;
    entry.printerName = name;
    entry.font.face = face;
    entry.font.pointSize = static_cast<int32_t>(points);
    // Missing digits count as off: "1" sets the first flag and clears the other six.
    for (size_t k = 0; k < 7; ++k) entry.font.flags[k] = k < flags.size() && flags[k] == '1';
    saved.printerFonts.insert(saved.printerFonts.begin(), entry);
  }
  saved.loaded = 1;
}

void getprintsettings(SavedPrintSettings& saved, PrintSettings& settings) {
  loadprintsettings(saved);
  settings = saved.settings;
}

PrintFont findprinterfont(const SavedPrintSettings& saved, const std::string& printerName) {
  for (const PrinterFont& f : saved.printerFonts)
    if (f.printerName == printerName) return f.font;
  return PrintFont();
}

void rememberprinterfont(SavedPrintSettings& saved, const std::string& printerName,
                         const PrintFont& font) {
  for (PrinterFont& f : saved.printerFonts)
    if (f.printerName == printerName) {
      // A known printer keeps its place in the list; a new one goes to the front.
      f.font = font;
      return;
    }
  saved.printerFonts.insert(saved.printerFonts.begin(), PrinterFont{printerName, font});
}

void writeprinterfonts(const SavedPrintSettings& saved) {
  std::string value;
  // Writing starts at the front, so entries past the fourth stay in memory but are not stored.
  for (size_t i = 0; i < saved.printerFonts.size() && i < kFontsKept; ++i) {
    const PrinterFont& f = saved.printerFonts[i];
    value += f.printerName + kSeparator + f.font.face + kSeparator +
             std::to_string(f.font.pointSize) + kSeparator;
    for (int32_t flag : f.font.flags) value += flag ? '1' : '0';
    value += kSeparator;
  }
  editorsettings::writeText("Print_Fonts", value);
}

void putprintsettings(SavedPrintSettings& saved, const PrintSettings& settings) {
  // Must come before the changes: a later first load would overwrite them, and the stored fonts
  // would be missing from the list written below.
  loadprintsettings(saved);
  saved.settings = settings;
  rememberprinterfont(saved, settings.printerName, settings.font);
  editorsettings::writeText("Print_Task", settings.printerName + kSeparator + settings.driverName);
  writeprinterfonts(saved);
}

// ---- PrinterList

PrinterList::PrinterList(const std::string& printerName) {
  for (const corvel::IPrinterInfo& p : corvel::IPrinter::installed())
    buffer_.push_back({p.name, p.driver});
  count = static_cast<uint32_t>(buffer_.size());
  // An unknown or empty name leaves this choice in place; -1 means no printer is installed.
  current = count ? 0 : -1;  // the default printer is the first one listed
  for (uint32_t i = 0; i < count && !printerName.empty(); ++i)
    if (buffer_[i].name == printerName) {
      current = static_cast<int32_t>(i);
      break;
    }
}

const PrinterList::Entry* PrinterList::at(int index) const {
  // -2 stands for the current printer. With an empty list it becomes -1, which the next test turns
  // into null.
  if (index == -2) index = current;
  if (index < 0 || static_cast<uint32_t>(index) >= count) return nullptr;
  return &buffer_[index];
}

std::string PrinterList::printername(int index) const {
  const Entry* e = at(index);
  return e ? e->name : std::string();
}

std::string PrinterList::drivername(int index) const {
  const Entry* e = at(index);
  return e ? e->driver : std::string();
}
