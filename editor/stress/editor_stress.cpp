// Drives one editor from ten plug-in threads, as the plug-ins of a real editor would: four
// invoke INSERT and wait for it, three post INSERT, two query, one takes shared and exclusive
// locks and reads the text while it holds them. The main thread is the window thread.
//
// It ends with 0 when nothing crashed or stood still and the document holds exactly what the
// answers promised: every INSERT invoked with 0 once, every one that failed never, every posted
// one at most once (a posted INSERT that finds the document locked fails, with nobody to tell),
// and nothing twice. A document that changed while the reader held it is a failure too.
// Then the editor is ended with two SUBMIT jobs running: asked whether to end them (answered
// yes), it stops both and waits for their threads, so that none outlives it.
//
//   editor_stress [--seconds N]      (default 60)
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"
#include "commands/interpreter.h"
#include "commands/submit.h"
#include "model/hooks.h"
#include "window/event_window.h"

#include <corvel/application.h>
#include <corvel/event.h>
#include <corvel/test_responder.h>
#include <corvel/window.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern "C" const char* __lsan_default_options() {
  return "suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0";
}

namespace {
using Clock = std::chrono::steady_clock;

std::atomic<bool> stop{false};
std::atomic<bool> finished{false};  // the threads are all back: the watchdog ends
std::atomic<int> failures{0};

void fail(const std::string& what) {
  if (failures++ < 20) std::fprintf(stderr, "editor_stress: %s\n", what.c_str());
}

// A HOME and XDG tree of the run's own, removed at the end.
std::string makeHome() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/vant-stress-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  ::setenv("HOME", dir.c_str(), 1);
  for (auto [var, sub] : {std::pair{"XDG_CONFIG_HOME", "/config"}, {"XDG_STATE_HOME", "/state"},
                          {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"},
                          {"XDG_RUNTIME_DIR", "/run"}}) {
    std::string d = dir + sub;
    std::filesystem::create_directory(d);
    std::filesystem::permissions(d, std::filesystem::perms::owner_all);
    ::setenv(var, d.c_str(), 1);
  }
  ::setenv("VANT_IPC_NAMESPACE", ("s" + std::to_string(::getpid())).c_str(), 1);
  return dir;
}

// What the threads were told, kept by each thread and gathered at the end.
struct Record {
  std::vector<std::string> invokedOk, invokedFailed, postedOk;
  std::unordered_map<int, uint64_t> answers;  // answer -> count
  uint64_t operations = 0;
  std::atomic<uint64_t> answered{0};  // read by the watchdog while the thread runs
  std::atomic<bool> done{false};      // the thread is back
};

EditHandle handleFor(DocView* v) { return EditHandle{rp, v, v->document, v->document->workspace, 0, 0, 0}; }

void invoker(DocView* v, int id, Record& r) {
  EditHandle h = handleFor(v);
  for (uint64_t n = 0; !stop; ++n) {
    std::string text = "I" + std::to_string(id) + "." + std::to_string(n);
    EditHandle call = h;
    int rc = EditInvokeCommand(&call, "INSERT", text.c_str());
    (rc == 0 ? r.invokedOk : r.invokedFailed).push_back(text);
    if (rc != 0 && rc != -5) fail("INSERT invoked answered " + std::to_string(rc));
    r.answers[rc]++;
    r.operations++;
    r.answered++;
  }
}

void poster(DocView* v, int id, Record& r) {
  EditHandle h = handleFor(v);
  for (uint64_t n = 0; !stop; ++n) {
    std::string text = "P" + std::to_string(id) + "." + std::to_string(n);
    int rc = EditPostCommand(&h, "INSERT", text.c_str());
    if (rc == 0) r.postedOk.push_back(text);
    else if (rc == -8) std::this_thread::yield();  // the queue is full: the window thread is behind
    else fail("INSERT posted answered " + std::to_string(rc));
    r.answers[rc]++;
    r.operations++;
    r.answered++;
  }
}

void querier(DocView* v, Record& r) {
  EditHandle h = handleFor(v);
  const std::string number = std::to_string(v->document->docNum);
  char answer[QUIL_QUERY_ANSWER];
  while (!stop) {
    char* value = EditQueryParameter(&h, nullptr, "DOCNUM", answer);
    if (!value) fail("QUERY DOCNUM answered nothing");
    else if (value != number) fail("QUERY DOCNUM answered \"" + std::string(value) + "\"");
    r.answers[value ? 0 : -1]++;
    r.operations++;
    r.answered++;
  }
}

// The elements as a plug-in reads them under a lock: all of them counted, the texts of the
// first few thousand summed (the document grows all run long).
std::pair<uint64_t, uint64_t> readText(EditHandle& h) {
  uint64_t count = 0, sum = 0;
  for (Element* e = h.document->top ? h.document->top->next : nullptr; e; e = e->next) {
    if (++count > 4000) continue;
    uint16_t length = 0;
    const char* text = nullptr;
    if (EditQueryText(&h, e, &length, &text) != 0 || !text) continue;
    for (uint16_t i = 0; i < length; ++i) sum = sum * 31 + static_cast<unsigned char>(text[i]);
  }
  return {count, sum};
}

void locker(DocView* v, Record& r) {
  EditHandle h = handleFor(v);
  for (uint64_t n = 0; !stop; ++n) {
    int flags = n % 2 ? LOCK_SHARED : 0;
    int rc = EditLockEdit(&h, flags);
    r.answers[rc]++;
    r.operations++;
    r.answered++;
    if (rc == LOCK_BUSY) continue;
    if (rc != 0) {
      fail("EditLockEdit answered " + std::to_string(rc));
      continue;
    }
    auto first = readText(h);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (readText(h) != first) fail("the document changed while it was locked");
    rc = EditUnlockEdit(&h, flags);
    if (rc != 0) fail("EditUnlockEdit answered " + std::to_string(rc));
    // Unlocked most of the time, so that the INSERTs get through as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The jobs of the editor's end: each runs until it is told to stop (at most 20 seconds).
std::atomic<int> jobsRunning{0}, jobsEnded{0};
int stoppableJob(const char*, const char*, DocView*, Element*) {
  int32_t* stopFlag = nullptr;
  EditInitQueryStop(&stopFlag);
  ++jobsRunning;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!std::atomic_ref<int32_t>(*stopFlag).load() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  --jobsRunning;
  ++jobsEnded;
  return 0;
}

// Ends the editor as its close command does, with two jobs running on the document.
void endWithRunningJobs(DocView* view, corvel::testkit::TestResponder& answers) {
  modelhooks.extensionCommand = stoppableJob;
  for (const char* job : {"SUBMIT READ STRESSJOB one", "SUBMIT READ STRESSJOB two"})
    if (qlqli(view, job) != 0) fail(std::string(job) + " did not start");
  for (int i = 0; i < 500 && jobsRunning < 2; ++i) corvel::IApplication::processEvents(10);
  if (jobsRunning != 2) return fail("the two jobs did not both run");
  // Yes to ending the jobs, then No to saving the changed document as it quits.
  answers.answerMessageBox(QUL_ID_YES).answerMessageBox(QUL_ID_NO);
  void* window = lexeventhandle();
  const auto handle = static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(window));
  corvel::IWindow::postEvent(handle, corvel::IEvent::command, QUL_COMMAND_CLOSE);
  for (int i = 0; i < 1000 && lexeventhandle(); ++i) corvel::IApplication::processEvents(10);
  if (lexeventhandle()) fail("the editor did not end with its jobs running");
  if (jobsRunning != 0 || jobsEnded != 2)
    fail(std::to_string(jobsRunning.load()) + " job threads outlived the editor");
  if (lexjobcount() != 0) fail("jobs are left after the editor's end");
  if (rp->currentDocument) fail("a document outlived the editor");
}

void report(const char* kind, const std::vector<Record>& records, double seconds) {
  uint64_t ops = 0;
  std::unordered_map<int, uint64_t> answers;
  for (const Record& r : records) {
    ops += r.operations;
    for (auto [rc, n] : r.answers) answers[rc] += n;
  }
  std::printf("%-8s %9llu calls (%8.0f/s), answers:", kind, static_cast<unsigned long long>(ops),
              ops / seconds);
  for (auto [rc, n] : answers) std::printf(" %d x%llu", rc, static_cast<unsigned long long>(n));
  std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: editor_stress [--seconds N]\n");
      return 2;
    }
  }
  if (seconds <= 0) seconds = 1;
  const std::string home = makeHome();

  if (lexinit("STRESS", (home + "/macro.log").c_str(), 1) != 0 || lexcreateeventwindow() != 0) {
    std::fprintf(stderr, "editor_stress: the editor did not start\n");
    return 2;
  }
  rp->flags &= ~ROOT_MSGON;  // no message boxes for the refused INSERTs
  corvel::testkit::TestResponder answers;
  if (lexnewdoc("stress", 0, nullptr, 0) != 1) {
    std::fprintf(stderr, "editor_stress: no document\n");
    return 2;
  }
  DocView* view = rp->currentDocument->views;
  view->includeMask = 0xFFFFFFFFu;

  std::vector<Record> invokers(4), posters(3), queriers(2), lockers(1);
  std::vector<std::thread> threads;
  auto launch = [&threads](auto run, Record& r) {
    threads.emplace_back([run, &r] {
      run(r);
      r.done = true;
    });
  };
  for (int i = 0; i < 4; ++i) launch([view, i](Record& r) { invoker(view, i, r); }, invokers[i]);
  for (int i = 0; i < 3; ++i) launch([view, i](Record& r) { poster(view, i, r); }, posters[i]);
  for (int i = 0; i < 2; ++i) launch([view](Record& r) { querier(view, r); }, queriers[i]);
  launch([view](Record& r) { locker(view, r); }, lockers[0]);

  // A thread with no call answered for this long is stuck: a deadlock, or the window thread
  // stands still. Each thread is watched on its own: posts refused by a full queue answer at
  // once, and would hide a window thread that no longer runs anything.
  std::vector<Record*> watched;
  for (auto* group : {&invokers, &posters, &queriers, &lockers})
    for (Record& r : *group) watched.push_back(&r);
  std::thread watchdog([&watched] {
    std::vector<uint64_t> last(watched.size(), 0);
    std::vector<Clock::time_point> since(watched.size(), Clock::now());
    while (!finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      for (size_t i = 0; i < watched.size(); ++i) {
        uint64_t now = watched[i]->answered;
        if (now != last[i]) {
          last[i] = now;
          since[i] = Clock::now();
        } else if (!watched[i]->done && Clock::now() - since[i] > std::chrono::seconds(30)) {
          std::fprintf(stderr, "editor_stress: thread %zu got no answer for 30 s: deadlock\n", i);
          std::_Exit(3);
        }
      }
    }
  });

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) corvel::IApplication::processEvents(20);
  stop = true;
  // The threads end once their last call has been answered, which needs the window thread.
  std::atomic<int> running{static_cast<int>(threads.size())};
  std::vector<std::thread> joiners;
  for (auto& t : threads) joiners.emplace_back([&t, &running] { t.join(); running--; });
  while (running > 0) corvel::IApplication::processEvents(20);
  for (auto& j : joiners) j.join();
  finished = true;
  watchdog.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  // A last posted command marks the end of the queue: everything posted before it has run.
  static const char* const kMark = "END-OF-POSTS";
  EditHandle last = handleFor(view);
  while (EditPostCommand(&last, "INSERT", kMark) != 0) corvel::IApplication::processEvents(20);
  std::unordered_map<std::string, int> seen;
  auto gather = [&] {
    seen.clear();
    Document* d = view->document;
    for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next)
      seen[std::string(lexstrc(e->text), e->text.length)]++;
    return seen.count(kMark) != 0;
  };
  for (int i = 0; i < 300 && !gather(); ++i) corvel::IApplication::processEvents(100);
  if (!seen.count(kMark)) fail("the posted commands were not all run");
  const size_t lineCount = seen.size();

  // Each INSERT goes after the line the one before it made current, so the document holds the
  // lines in the order they ran: those of one thread, invoked or posted, in the order given.
  std::unordered_map<std::string, long long> lastOf;
  for (Element* e = view->document->top ? view->document->top->next : nullptr; e; e = e->next) {
    const std::string t(lexstrc(e->text), e->text.length);
    const size_t dot = t.find('.');
    if (dot == std::string::npos) continue;
    const long long n = std::atoll(t.c_str() + dot + 1);
    auto [it, fresh] = lastOf.try_emplace(t.substr(0, dot), n);
    if (fresh) continue;
    if (n <= it->second)
      fail(t + " ran after " + it->first + "." + std::to_string(it->second));
    it->second = n;
  }

  std::unordered_set<std::string> promised;
  uint64_t postedRan = 0, postedCount = 0;
  for (const Record& r : invokers) {
    for (const std::string& t : r.invokedOk) {
      promised.insert(t);
      auto it = seen.find(t);
      int n = it == seen.end() ? 0 : it->second;
      if (n != 1) fail(t + " answered 0 and is in the document " + std::to_string(n) + " times");
    }
    for (const std::string& t : r.invokedFailed)
      if (seen.count(t)) fail(t + " failed and is in the document");
  }
  for (const Record& r : posters) {
    for (const std::string& t : r.postedOk) {
      promised.insert(t);
      postedCount++;
      auto it = seen.find(t);
      if (it == seen.end()) continue;
      if (it->second > 1) fail(t + " was posted once and is in the document twice");
      postedRan++;
    }
  }
  for (const auto& [t, n] : seen)
    if (t != kMark && !promised.count(t)) fail("\"" + t + "\" is in the document unasked");

  std::printf("editor_stress: %.1f s, %zu lines\n", elapsed, lineCount);
  report("invoke", invokers, elapsed);
  report("post", posters, elapsed);
  report("query", queriers, elapsed);
  report("lock", lockers, elapsed);
  std::printf("posted   %llu accepted, %llu inserted (the others found the document locked)\n",
              static_cast<unsigned long long>(postedCount), static_cast<unsigned long long>(postedRan));

  endWithRunningJobs(view, answers);
  closeeventwindow(1);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  if (failures) {
    std::printf("editor_stress: FAILED (%d faults)\n", failures.load());
    return 1;
  }
  std::printf("editor_stress: passed\n");
  return 0;
}
