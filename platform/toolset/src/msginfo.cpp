#include "toolset/msginfo.h"

#include "platform/system/file_write.h"
#include "platform/system/msgfile.h"
#include "platform/system/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex g_presenterMutex;
MsgInfo::Presenter g_presenter;

// The message file behind a resource library name: "ZRNUTLRC" or "zrnutlrc.dll" is
// "ZRNUTLRC.MSG" (found without regard to case).
std::string resourceMessageFile(std::string name) {
  if (name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0) {
    name.resize(name.size() - 4);
  }
  return name + ".MSG";
}

std::string numberText(unsigned long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lu", n);
  return buf;
}

// The answer that changes nothing, for a box nobody can see.
int quietAnswer(unsigned long style) {
  if (style & MsgInfo::YesNoCancelButtons) return MsgInfo::Cancel;
  if (style & MsgInfo::YesNoButtons) return MsgInfo::No;
  if (style & (MsgInfo::OkCancelButtons | MsgInfo::RetryCancelButtons)) return MsgInfo::Cancel;
  return MsgInfo::Ok;
}

// One write per line, so that lines of several processes never interleave; a name that is not
// a regular file of ours (a planted link) is never written through.
void appendLog(const std::string& path, const std::string& line) {
  platform::system::appendToLog(path, line);
}
}  // namespace

void MsgInfo::setPresenter(Presenter presenter) {
  std::lock_guard lock(g_presenterMutex);
  g_presenter = std::move(presenter);
}

std::string MsgInfo::logDirectory() { return platform::system::stateDirectory(); }

MsgInfo::MsgInfo(int usage, const std::string& source, const std::string& prefix,
                 unsigned long number, int, const std::string& origin, unsigned long originLine,
                 unsigned long style, const std::string& insert1, const std::string& insert2,
                 const std::string& insert3, const std::string& insert4)
    : origin_(origin), originLine_(originLine), style_(style) {
  const std::string inserts[4] = {insert1, insert2, insert3, insert4};
  std::string file = usage == FromResourceLibrary ? resourceMessageFile(source) : source;
  const auto& messages = platform::system::MessageFile::shared(file);
  const platform::system::Message* m = messages.find(static_cast<int>(number));
  if (m) {
    build(prefix, number, m->severity, m->text, inserts);
    return;
  }
  found_ = false;
  std::string why = messages.loaded() ? "is not in the message file " + file
                                      : "cannot be shown: the message file " + file + " is missing";
  std::string text = "Message " + prefix + numberText(number) + " " + why + ".";
  for (const auto& i : inserts) {
    if (!i.empty()) text += " [" + i + "]";
  }
  build(prefix, number, 'E', text, nullptr);
}

MsgInfo::MsgInfo(const std::string& prefix, unsigned long number, const std::string& origin,
                 unsigned long originLine, unsigned long style, const std::string& readyText,
                 const std::string& insert1, const std::string& insert2,
                 const std::string& insert3, const std::string& insert4)
    : origin_(origin), originLine_(originLine), style_(style) {
  const std::string inserts[4] = {insert1, insert2, insert3, insert4};
  char severity = 'I';
  std::string text = readyText;
  if (text.size() >= 2 && text[1] == ' ' && text[0] != ' ') {
    severity = text[0];
    text.erase(0, 2);
  } else if (text.size() == 1) {
    severity = text[0];
    text.clear();
  }
  build(prefix, number, severity, text, inserts);
}

void MsgInfo::build(const std::string& prefix, unsigned long number, char severity,
                    const std::string& text, const std::string* inserts) {
  severity_ = severity;
  id_ = prefix + numberText(number) + severity;
  if (inserts) {
    std::string_view views[4] = {inserts[0], inserts[1], inserts[2], inserts[3]};
    text_ = platform::system::formatInserts(text, views);
  } else {
    text_ = text;
  }
}

int MsgInfo::show(void* owner, const std::string& helpFile, unsigned long helpId,
                  const std::string& logFile) {
  std::string path = logFile;
  if (!logFile.empty() && logFile.find('/') == std::string::npos) {
    // A log spelled in capitals is also found under another case, as the user may have it.
    // With no directory of the user's there is no log (never one in "/").
    std::string dir = logDirectory();
    path = dir.empty() ? std::string() : dir + "/" + logFile;
    if (!path.empty())
      if (auto existing = platform::system::resolveFileNoCase(path)) path = *existing;
  }
  if (!path.empty()) {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + id_;
    if (!origin_.empty()) line += " " + origin_ + "(" + std::to_string(originLine_) + ")";
    std::string oneLine = text_;
    for (char& c : oneLine) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    line += ": " + oneLine + "\n";
    appendLog(path, line);
  }
  Presenter presenter;
  {
    std::lock_guard lock(g_presenterMutex);
    presenter = g_presenter;
  }
  if (presenter) {
    answer_ = presenter(Box{owner, id_, text_, severity_, style_, helpFile, helpId});
  } else {
    std::fprintf(stderr, "%s: %s\n", id_.c_str(), text_.c_str());
    answer_ = quietAnswer(style_);
  }
  return answer_;
}
