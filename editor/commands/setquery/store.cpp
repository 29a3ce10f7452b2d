// The editor's settings store: the profile store "ZVX", application "Editor_Settings_V2R1".
// The global set-up restores the saved settings from it; SET writes each editor-wide setting
// the moment it changes; the editor end writes the frame rectangle. Store failures never reach
// a caller: a failed read keeps the default, a failed write is dropped.
#include <cstring>
#include <memory>

#include "commands/setquery/setquery.h"
#include "commands/setquery/setquery_internal.h"
#include "commands/setquery/settings_store.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"

namespace {
std::unique_ptr<platform::system::ProfileStore>& storeSlot() {
  static std::unique_ptr<platform::system::ProfileStore> store;
  return store;
}

// The sixteen standard display colours, in palette slot order.
const PaletteColour kStandardColours[16] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};

SetQueryWindow* windowLink = nullptr;
}  // namespace

PaletteColour paletteColours[16] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                    {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

void setquerywindow(SetQueryWindow* window) { windowLink = window; }
SetQueryWindow* setquerywindow() { return windowLink; }

namespace editorsettings {

platform::system::ProfileStore* store() { return storeSlot().get(); }

platform::system::ProfileStore* open() {
  auto& s = storeSlot();
  if (!s)
    s = std::make_unique<platform::system::ProfileStore>(
        platform::system::ProfileStore::open("ZVX"));
  return s.get();
}

void close() { storeSlot().reset(); }

void writeText(const char* key, const std::string& value) {
  if (auto* s = store()) s->setText(kApplication, key, value);
}

void writeBinary(const char* key, const void* data, size_t size) {
  if (auto* s = store()) s->setBinary(kApplication, key, data, size);
}

}  // namespace editorsettings

namespace setquery {
void saveGlobalFlags() {
  if (!rp) return;
  // flags, flags2, then windowFlags low byte and high byte.
  const uint8_t bytes[4] = {rp->flags, rp->flags2, static_cast<uint8_t>(rp->windowFlags & 0xFF),
                            static_cast<uint8_t>(rp->windowFlags >> 8)};
  editorsettings::writeBinary("GLOBALFLAGS", bytes, 4);
}
}  // namespace setquery

extern "C" int lexsetupstore() {
  if (!rp) return -1;
  rp->fontSize = 0;
  bool coloursRead = false;
  auto* s = editorsettings::open();
  const char* app = editorsettings::kApplication;
  if (s && s->hasApplication(app)) {
    if (auto v = s->getInteger(app, "POINTSIZE")) rp->fontSize = static_cast<uint32_t>(*v);
    if (auto v = s->getText(app, "FACENAME")) {
      std::memset(rp->fontFace, 0, sizeof rp->fontFace);
      std::strncpy(rp->fontFace, v->c_str(), 31);
    }
    if (auto v = s->getInteger(app, "BLOCKDEFAULTTYPE"))
      rp->blockDefaultType = static_cast<int32_t>(*v);
    if (auto v = s->getBinary(app, "RECT", 16)) {
      for (int i = 0; i < 4; ++i) {
        uint32_t x = 0;
        for (int b = 3; b >= 0; --b) x = (x << 8) | static_cast<uint8_t>((*v)[i * 4 + b]);
        rp->frameRect[i] = static_cast<int32_t>(x);
      }
    }
    if (auto v = s->getBinary(app, "GLOBALFLAGS", 4)) {
      const auto* b = reinterpret_cast<const uint8_t*>(v->data());
      // Only the saved options come back; the rest keep their start-up values.
      constexpr uint8_t kFlags = 0x04 | 0x08 | 0x20, kFlags2 = 0x20 | 0x80;
      constexpr uint16_t kWindow = 0x3FFF;
      rp->flags = static_cast<uint8_t>((rp->flags & ~kFlags) | (b[0] & kFlags));
      rp->flags2 = static_cast<uint8_t>((rp->flags2 & ~kFlags2) | (b[1] & kFlags2));
      uint16_t w = static_cast<uint16_t>(b[2] | (b[3] << 8));
      rp->windowFlags = static_cast<uint16_t>((rp->windowFlags & ~kWindow) | (w & kWindow));
    }
    if (auto v = s->getBinary(app, "Colors", 48)) {
      for (int i = 0; i < 16; ++i)
        paletteColours[i] = {static_cast<uint8_t>((*v)[3 * i]),
                             static_cast<uint8_t>((*v)[3 * i + 1]),
                             static_cast<uint8_t>((*v)[3 * i + 2])};
      coloursRead = true;
    }
  }
  if (!coloursRead) std::memcpy(paletteColours, kStandardColours, sizeof paletteColours);
  return 0;
}

extern "C" void lextermstore() {
  if (rp && editorsettings::store()) {
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
      for (int b = 0; b < 4; ++b)
        bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(rp->frameRect[i]) >> (8 * b));
    editorsettings::writeBinary("RECT", bytes, 16);
  }
  editorsettings::close();
}
