// The help window and the `HelpFrame` of the toolset's instance. The help libraries are the
// toolset's own files (platform/system/helplib.h) found along HELP.
#include "window/help_window.h"

#include "window/frame_services.h"
#include "window/standins.h"
#include "window/system.h"

#include "model/internal.h"
#include "quiledit/model.h"

#include <corvel/frame.h>
#include <corvel/help.h>

#include <memory>
#include <string>

namespace {
constexpr const char* kEditorLibraries = "ZRNWLH21.HLP";
constexpr const char* kToolsetLibraries = "ZRNWLH21.HLP ZRNEEQMW.HLP ZRNS3THM.HLP";
constexpr int kGeneralPanel = 16150, kKeysPanel = 16151, kTaskPanel = 16143;

std::unique_ptr<corvel::IHelpWindow> g_help;
// Help is available (its libraries were found); its window is made when first asked for, so
// that a run that never shows a window never builds one (nor loads the fonts its fields need).
bool g_available = false;
corvel::IHelpWindow::Settings g_settings;
std::string g_pending;  // the library list until the help window has it
bool g_listPending = false;
bool g_dueWhenMade = false;  // the list fell due before the window was made

// The toolset's task help: a frame (id 1000, on the desktop, never shown itself) that owns its
// own help window, made the first time it is shown.
struct HelpFrame {
  corvel::IHelpWindow::Settings settings;
  std::unique_ptr<corvel::IFrameWindow> frame;
  std::unique_ptr<corvel::IHelpWindow> help;
};
std::unique_ptr<HelpFrame> g_task;

std::string title() {
  std::string name = rp && rp->instanceName ? rp->instanceName : "Editor";
  return name + " - " + quilrestext(3377);
}
}  // namespace

void helpsetup() {
  if (g_available) return;
  const char* list = fVant ? kToolsetLibraries : kEditorLibraries;
  g_pending = list;
  g_listPending = true;
  if (!helplibsfound(list)) {
    g_pending.clear();
    g_listPending = false;
    return;
  }
  g_available = true;
  g_settings = corvel::IHelpWindow::Settings{title(), ""};
  if (fVant) {
    g_task = std::make_unique<HelpFrame>();
    g_task->settings = g_settings;
  }
}

void helpend() {
  if (g_task) {
    g_task->help.reset();
    g_task->frame.reset();
    g_task.reset();
  }
  g_help.reset();
  g_available = false;
  g_pending.clear();
  g_listPending = false;
  g_dueWhenMade = false;
}

void helplibrariesdue() {
  if (!g_available || !g_listPending) return;
  if (!g_help) {
    g_dueWhenMade = true;
    return;
  }
  g_listPending = false;
  g_dueWhenMade = false;
  // A failure here leaves the window without panels; the list goes anyway.
  g_help->setLibraries(g_pending);
  g_pending.clear();
}

corvel::IHelpWindow* helpWindow() {
  if (!g_help && g_available) {
    g_help = std::make_unique<corvel::IHelpWindow>(g_settings);
    g_help->setGeneralPanel(kGeneralPanel).setKeysPanel(kKeysPanel);
    if (g_dueWhenMade) helplibrariesdue();
  }
  return g_help.get();
}

int showhelppanel(int panel) {
  corvel::IHelpWindow* help = helpWindow();
  if (!help) return 0;
  helplibrariesdue();
  help->show(panel);
  return 1;
}

bool hastaskhelp() { return g_task != nullptr; }

void showtaskhelp() {
  if (!g_task) return;
  if (!g_task->help) {
    g_task->frame = std::make_unique<corvel::IFrameWindow>("", 1000, nullptr, corvel::IRectangle(),
                                                           corvel::IFrameWindow::classDefaultStyle);
    g_task->settings.libraries = kToolsetLibraries;
    g_task->help = std::make_unique<corvel::IHelpWindow>(g_task->settings, g_task->frame.get());
    g_task->help->setGeneralPanel(kGeneralPanel).setKeysPanel(kKeysPanel);
  }
  g_task->help->show(kTaskPanel);
}

void hidetaskhelp() {
  if (g_task && g_task->help) g_task->help->hide();
}

corvel::IHelpWindow* taskHelpWindow() { return g_task ? g_task->help.get() : nullptr; }

int menuitemhelppanel(unsigned long item) {
  struct Range {
    unsigned long first, last;
    int panel;
  };
  static constexpr Range kTable[] = {
      {4000, 4000, 16010}, {4001, 4001, 16011}, {4002, 4002, 16012}, {4003, 4003, 16013},
      {4004, 4004, 16014}, {4005, 4005, 16015}, {4006, 4006, 16016}, {4008, 4008, 16017},
      {4009, 4009, 16023}, {4010, 4010, 16018}, {4011, 4011, 16020}, {4012, 4012, 16021},
      {4013, 4013, 16024}, {4014, 4014, 16025}, {4020, 4020, 16030}, {4021, 4021, 16031},
      {4022, 4022, 16048}, {4023, 4023, 16033}, {4024, 4024, 16034}, {4025, 4025, 16035},
      {4026, 4026, 16038}, {4027, 4027, 16046}, {4028, 4028, 16047}, {4029, 4029, 16039},
      {4030, 4030, 16040}, {4031, 4031, 16041}, {4040, 4050, 16042}, {4060, 4060, 16043},
      {4062, 4068, 16043}, {4080, 4080, 16044}, {4081, 4081, 16045}, {4090, 4090, 16050},
      {4091, 4091, 16051}, {4106, 4106, 16051}, {4092, 4092, 16052}, {4093, 4093, 16053},
      {4094, 4097, 16704}, {4105, 4105, 16704}, {4126, 4126, 16704}, {4098, 4098, 16068},
      {4099, 4099, 16069}, {4110, 4116, 16705}, {4120, 4123, 16078}, {4125, 4125, 16078},
      {4124, 4124, 16076}, {4140, 4144, 16077}, {4150, 4150, 16070}, {4160, 4160, 16080},
      {4161, 4161, 16087}, {4162, 4162, 16089}, {4170, 4175, 16125}, {4180, 4180, 16090},
      {4181, 4181, 16091}, {4182, 4182, 16092}, {4189, 4189, 16092}, {4183, 4183, 16094},
      {4184, 4184, 16701}, {4185, 4185, 16097}, {4186, 4186, 16127}, {4187, 4187, 16098},
      {4188, 4188, 16700}, {4190, 4194, 16706}, {4200, 4200, 16107}, {4201, 4201, 16703},
      {4203, 4207, 16703}, {4202, 4202, 16702}, {4210, 4217, 16106}, {4230, 4230, 16104},
      {4232, 4232, 16707}, {4240, 4240, 16110}, {4243, 4243, 16113}, {4244, 4244, 16114},
      {4245, 4245, 16115}, {4246, 4246, 16117}, {4260, 4260, 16411}, {4261, 4261, 16412},
      {4262, 4262, 16413}, {4263, 4263, 16414}, {4264, 4264, 16123}, {4270, 4270, 16130},
      {4271, 4271, 16131}, {4272, 4272, 16133}, {4273, 4273, 16134}, {4274, 4274, 16135},
      {4275, 4275, 16132}, {4276, 4276, 16140}, {4277, 4277, 16136}, {4278, 4278, 16141},
      {4279, 4279, 16138}, {4280, 4280, 16139},
  };
  for (const Range& r : kTable)
    if (item >= r.first && item <= r.last) return r.panel;
  return 0;
}
