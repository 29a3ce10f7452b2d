// HapiBeep: the diagnostic sounds, silent unless the user put the marker file SOUNDON in place.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <unistd.h>

#include <fstream>
#include <mutex>

namespace hostapi {
namespace {
std::mutex g_playerMutex;
std::function<void(int, int)> g_player;

// The terminal's bell stands in for the workstation's tone generator: one ring a sound.
void play(const std::vector<std::pair<int, int>>& tones) {
  // The lock is held while the player runs, so a player must not call setTonePlayer or cause
  // another sound: the mutex is not recursive and the thread would block itself.
  std::lock_guard lock(g_playerMutex);
  if (g_player) {
    for (auto [f, ms] : tones) g_player(f, ms);
    return;
  }
  // The bell byte goes out only when standard error is a terminal, so redirected output stays free
  // of it.
  if (::isatty(2)) [[maybe_unused]] auto n = ::write(2, "\a", 1);
}
}  // namespace

void setTonePlayer(std::function<void(int, int)> player) {
  std::lock_guard lock(g_playerMutex);
  g_player = std::move(player);
}

std::vector<std::pair<int, int>> tonesOf(std::int32_t type) {
  std::vector<std::pair<int, int>> t;
  auto each = [&](std::initializer_list<int> fs, int ms) {
    for (int f : fs) t.emplace_back(f, ms);
  };
  switch (type) {
    case 1: each({500, 1000, 1300, 2500}, 1); break;
    case 2: each({2500, 2000, 700, 1000}, 1); break;
    case 3: each({500, 1000, 1300, 1500, 2000, 2500, 3000, 3500}, 1); break;
    case 4:
      // Each call of the lambda appends to t, so six rounds make twelve tones that switch between
      // 1100 and 1500.
      for (int i = 0; i < 6; ++i) each({1100, 1500}, 30);
      break;
    case 5:
      for (int f : {1300, 1400, 1500, 1600, 1700, 1800}) each({1000, f}, 30);
      break;
    case 7:
      for (int f : {1400, 1200, 1000, 800, 600, 400, 200, 200, 200, 200}) each({2500, f}, 50);
      break;
    case 10: t = {{300, 100}, {200, 200}}; break;
    case 11:
      each({1000, 2000, 2200, 2400, 2600, 2800, 2600, 2400, 1800, 1500, 1800, 2000, 2200, 2400,
            2600, 2800, 3000, 3200, 3500, 3800, 4000},
           1);
      break;
    case 12: each({1000, 2000, 3200}, 100); break;
    case 13: each({3200, 2000, 1000}, 100); break;
    // Results without a tune of their own, such as 19 or 24, share these two tones. Type 0 would
    // get them too, but HapiBeep returns before asking.
    default: each({1000, 2000}, 50); break;
  }
  return t;
}

}  // namespace hostapi

// Returns 0 when a sound was handed to the player or bell and 1 when it stayed silent. The marker
// is looked for on every call, so adding or removing it takes effect at the next beep.
extern "C" std::int32_t HapiBeep(std::int32_t type, std::int32_t) {
  // The program's name, its first four characters upper-cased, chooses the setting.
  std::string exe;
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating NUL, so the length has to come from n.
  if (n > 0) exe.assign(path, static_cast<std::size_t>(n));
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // string.
  std::string base = exe.substr(exe.find_last_of('/') + 1);
  std::string four = base.substr(0, 4);
  four.resize(4, ' ');
  for (char& c : four)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string dir;
  try {
    HCXR_getEnv(dir, four == "WQTE" ? "DURNDIR" : "MELKDIR");
  } catch (...) {
    // A failed lookup counts as no directory, and the marker is then sought in the current working
    // directory.
    dir.clear();
  }
  if (type == 0) return 1;
  std::string marker = dir.empty() ? "SOUNDON" : dir + "/SOUNDON";
  std::ifstream in(marker);
  if (!in) return 1;
  hostapi::play(hostapi::tonesOf(type));
  return 0;
}

extern "C" std::int32_t VTuneBeep(std::int32_t* type, std::int32_t* unused) {
  return HapiBeep(type ? *type : 0, unused ? *unused : 0);
}
