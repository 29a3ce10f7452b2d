// A print job: prints the elements of one view's document with the settings PRINT resolved, on a
// thread of its own under the document's lock, through the window layer's printer. Plain or
// tokenized (each character in the font style and colours of its font class), with line numbers
// and a left margin; no headers, footers or page numbers.
//
// The job's status window is the dialogs' job status window (through the command hooks); the
// record keeps what it shows (the component text, the Stop button) and the stop flag.
#include "commands/hooks.h"
#include "commands/interpreter.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "print/print.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/event_window.h"
#include "screen/text_window.h"

#include <corvel/graphics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
// Only one job at a time is between opening its printer and printing its first element.
std::timed_mutex printLock;

std::mutex g_jobsLock;
std::condition_variable g_jobsEnded;
std::atomic<void (*)(uint32_t)> g_pageWatch{nullptr};

struct PrintStatusWindow {
  std::string component;
  bool stopEnabled = true;
  std::atomic<int32_t> stop{0};
  void* shown = nullptr;  // the window on the screen
};

// What a print job's window shows: its component; it reports no status of its own.
void printJobTexts(void* window, std::string* component, std::string* status) {
  if (component) *component = static_cast<PrintStatusWindow*>(window)->component;
  if (status) status->clear();
}

long secondOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
}

// The editor's text output device on the printer's graphic context.
class PrintTextDevice : public TextDevice {
 public:
  void setFont(void* font) override { font_ = *static_cast<corvel::IFont*>(font), hasFont_ = 1; }
  void attach(void* context) override {
    gc_ = static_cast<corvel::IGraphicContext*>(context);
    gc_->setFont(font_);
    gc_->setPenColor(pen_).setBackgroundColor(back_);
  }
  void release() override { gc_ = nullptr; }
  int lineHeight() const override { return gc_ ? gc_->charHeight() : 0; }
  int charWidth() const override { return gc_ ? gc_->charWidth() : 0; }
  void setBold(bool on) override { font_.setBold(on), apply(); }
  void setItalic(bool on) override { font_.setItalic(on), apply(); }
  void setUnderline(bool on) override { font_.setUnderscore(on), apply(); }
  void setTextColour(int r, int g, int b) override {
    pen_ = corvel::IColor(r, g, b);
    if (gc_) gc_->setPenColor(pen_);
  }
  void setBackgroundColour(int r, int g, int b) override {
    back_ = corvel::IColor(r, g, b);
    if (gc_) gc_->setBackgroundColor(back_);
  }
  void setBackgroundPainting(bool on) override { opaque_ = on; }
  int hasFont() const override { return hasFont_; }
  // The editor's single-byte text is drawn in its logical order.
  int needsReorder(const char*, int, int*) override { return 0; }
  void drawText(int x, int y, const char* text, int length) override {
    if (!gc_ || length <= 0) return;
    corvel::IGraphicContext::TextOptions o;
    o.encoding = corvel::ITextEncoding::cp1252;
    o.fixedAdvance = gc_->charWidth();
    o.opaque = opaque_;
    gc_->drawText(corvel::IPoint(x, y), std::string_view(text, length), o);
  }
  // Draws at the current position and advances it.
  void drawAtCurrent(const char* text, int length) {
    drawText(currentX_, currentY_, text, length);
    currentX_ += length * charWidth();
  }
  void moveTo(int x, int y) { currentX_ = x, currentY_ = y; }

 private:
  void apply() {
    if (gc_) gc_->setFont(font_);
  }
  corvel::IFont font_;
  int hasFont_ = 0;
  corvel::IGraphicContext* gc_ = nullptr;
  corvel::IColor pen_ = corvel::IColor::black, back_ = corvel::IColor::white;
  bool opaque_ = false;
  int currentX_ = 0, currentY_ = 0;
};

int digits(uint32_t n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

class PrintJob;
std::vector<PrintJob*> g_jobs;

class PrintJob : public QulDisposable {
 public:
  PrintJob(DocView* view, const PrintSettings& settings)
      : view_(view), document_(view->document), settings_(settings) {
    std::lock_guard<std::mutex> guard(g_jobsLock);
    g_jobs.push_back(this);
  }
  ~PrintJob() override {
    if (contextOpen_) printer_->abortDocument();
    if (statusWindow.shown && commandhooks.closeJobWindow) commandhooks.closeJobWindow(statusWindow.shown);
    std::lock_guard<std::mutex> guard(g_jobsLock);
    g_jobs.erase(std::find(g_jobs.begin(), g_jobs.end(), this));
    g_jobsEnded.notify_all();
  }

  void start();
  PrintStatusWindow statusWindow;

 private:
  void run();
  int print();
  void finish(int result);
  void pageSetup();
  void newPage();
  void printElement(Element* e);
  static void takeRange(void* job);
  void checkRange();
  void showBox(int number);
  void handBack();
  bool looksSame(uint8_t a, uint8_t b) const;
  void setClassAttributes(uint8_t cls);

  DocView* view_;
  Document* document_;
  PrintSettings settings_;
  std::unique_ptr<corvel::IGraphicContext> printerContext_;
  int32_t contextOpen_ = 0;
  int32_t documentStarted_ = 0;
  std::unique_ptr<corvel::IPrinter> printer_;  // the device context
  Element* firstToPrint_ = nullptr;
  Element* lastToPrint_ = nullptr;
  uint32_t topMarginLines_ = 2;
  uint32_t linesPerPage_ = 0;
  uint32_t lineHeight_ = 0;
  uint32_t charWidth_ = 0;
  uint32_t numberWidth_ = 0;
  int32_t leftMargin_ = 0;
  uint8_t currentClass_ = 0;
  uint32_t pageCount_ = 1;
  uint32_t nextLineNumber_ = 1;
  uint32_t lineOnPage_ = 1;
  uint16_t classAttributes_[256] = {};
  PaletteColour colours_[16] = {};
  bool expandTabs_ = false;
  std::unique_ptr<PrintTextDevice> device_;
};

void PrintJob::start() {
  if (settings_.tokenized) {
    std::memcpy(classAttributes_, view_->classAttributes, sizeof classAttributes_);
    std::memcpy(colours_, paletteColours, sizeof colours_);
  }
  expandTabs_ = (view_->viewFlags & VIEW_EXPANDTABS) != 0;
  takeRange(this);
  char text[1024];  // what a message lookup may fill
  const char* ins[] = {settings_.documentName.c_str()};
  statusWindow.component = qulgetm(501, text, 1, ins);
  if (commandhooks.openJobWindow)
    statusWindow.shown = commandhooks.openJobWindow(view_, &statusWindow, printJobTexts,
                                                    &statusWindow.stop, 1, secondOfDay());
  std::thread([this] { run(); }).detach();
}

// On the window thread, which owns the block: the block when it lies in the job's document and
// SELECTED asks for it, else the whole document.
void PrintJob::takeRange(void* context) {
  auto* job = static_cast<PrintJob*>(context);
  Document* d = job->document_;
  if (job->settings_.selectedOnly && rp && rp->blockType != 0 && rp->blockDocument == d) {
    job->firstToPrint_ = rp->blockFirst;
    job->lastToPrint_ = rp->blockLast;
  } else {
    job->firstToPrint_ = d->top->next;
    job->lastToPrint_ = d->bottom;
  }
}

// Under the document lock. The document may have changed between PRINT and the lock (a writer
// held it, or a command ran first): a range whose elements are gone is taken again, as the
// document is now, rather than walked through elements that no longer exist.
void PrintJob::checkRange() {
  auto inDocument = [this] {
    bool firstFound = false;
    for (Element* e = document_->top->next; e; e = e->next) {
      if (e == firstToPrint_) firstFound = true;
      if (firstFound && e == lastToPrint_) return true;
    }
    return false;
  };
  if (inDocument()) return;
  if (!lexhookonwindow(takeRange, this) || !inDocument()) {
    firstToPrint_ = document_->top->next;
    lastToPrint_ = document_->bottom;
  }
}

void PrintJob::showBox(int number) {
  struct Box {
    DocView* view;
    int number;
  } box{view_, number};
  auto show = [](void* p) {
    auto* b = static_cast<Box*>(p);
    DocView* v = b->view && lexviewalive(b->view) ? b->view : nullptr;
    QulShowMsg(v, b->number, 0, nullptr, QUL_MB_OK, nullptr);
  };
  if (!modelhooks.onWindowThread || !modelhooks.onWindowThread(show, &box)) show(&box);
}

// The window thread deletes the job; without an event window the thread does it itself.
void PrintJob::handBack() {
  auto* self = static_cast<QulDisposable*>(this);
  if (posteditorevent(QUL_EVENT_DELETEPRINT, reinterpret_cast<uintptr_t>(self), 0) != 0)
    delete this;
}

void PrintJob::run() {
  if (lexlockdoc(LOCK_SHARED, document_) != 0) {
    showBox(502);
    handBack();
    return;
  }
  checkRange();
  // Waits in bounded steps; print() takes the lock over and gives it up at its first element.
  while (!printLock.try_lock_for(std::chrono::milliseconds(5000))) {
  }
  finish(print());
  lexunlockdoc(LOCK_SHARED, document_);
  handBack();
}

int PrintJob::print() {
  std::unique_lock<std::timed_mutex> held(printLock, std::adopt_lock);
  printer_ = corvel::IPrinter::open(settings_.printerName, settings_.copies);
  if (!printer_) {
    held.unlock();
    return 1;
  }
  contextOpen_ = 1;
  std::string title = settings_.documentName;
  std::replace(title.begin(), title.end(), '\\', '/');
  printer_->setTitle(title);
  try {
    printerContext_ = std::make_unique<corvel::IGraphicContext>(*printer_);
  } catch (const std::exception&) {
    held.unlock();
    return 1;
  }
  documentStarted_ = 1;

  device_ = std::make_unique<PrintTextDevice>();
  pageSetup();
  int result = 0;
  bool first = true;
  for (Element* e = firstToPrint_; e;) {
    bool skip = false;
    if (settings_.visibleOnly) {
      // The view may end on the window thread meanwhile: then nothing counts as shown.
      std::lock_guard<std::mutex> chain(lexchainlock());
      skip = !(lexviewalive(view_) && isvisible(view_, e));
    }
    if (!skip) {
      if (first) {
        held.unlock();
        first = false;
      }
      printElement(e);
    }
    if (e == lastToPrint_) break;
    if (statusWindow.stop.load()) {
      result = 3;
      break;
    }
    e = e->next;
  }
  if (held.owns_lock()) held.unlock();
  device_.reset();
  return result;
}

void PrintJob::finish(int result) {
  if (result == 1) showBox(503);
  if (!contextOpen_) return;
  printerContext_.reset();
  if (result == 0) {
    if (!printer_->endDocument()) showBox(503);
  } else {
    printer_->abortDocument();
  }
  printer_.reset();
  contextOpen_ = 0;
}

void PrintJob::pageSetup() {
  const PrintFont& f = settings_.font;
  corvel::IFont font;
  if (!f.face.empty()) {
    font = corvel::IFont(f.face, f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.flags[2]).setItalic(f.flags[3]).setUnderscore(f.flags[5]);
    device_->setFont(&font);
  } else if (f.pointSize > 0) {
    // The printer's default face, at the size FONTSIZE gave.
    font.setPointSize(f.pointSize);
    device_->setFont(&font);
  }
  device_->attach(printerContext_.get());
  lineHeight_ = static_cast<uint32_t>(std::max(1, device_->lineHeight()));
  charWidth_ = static_cast<uint32_t>(std::max(0, device_->charWidth()));
  leftMargin_ = static_cast<int32_t>(charWidth_) * settings_.startMargin;
  const uint32_t offset = static_cast<uint32_t>(std::max(0, printer_->physicalOffsetY()));
  topMarginLines_ = std::max<uint32_t>(2, (offset + lineHeight_ - 1) / lineHeight_);
  const int64_t lines = static_cast<int64_t>(printer_->pageSize().height / lineHeight_) -
                        2 * static_cast<int64_t>(topMarginLines_) - 1;
  linesPerPage_ = static_cast<uint32_t>(std::max<int64_t>(1, lines));
  numberWidth_ = static_cast<uint32_t>(digits(linesPerPage_));
  currentClass_ = 0;
  if (settings_.tokenized) device_->setBackgroundPainting(true);
}

void PrintJob::newPage() {
  pageCount_++;
  lineOnPage_ = 1;
  device_->release();
  printerContext_.reset();
  printer_->newPage();
  printerContext_ = std::make_unique<corvel::IGraphicContext>(*printer_);
  device_->attach(printerContext_.get());
  numberWidth_ = static_cast<uint32_t>(digits(nextLineNumber_ + linesPerPage_ - 1));
  if (auto watch = g_pageWatch.load()) watch(pageCount_);
}

bool PrintJob::looksSame(uint8_t a, uint8_t b) const {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  constexpr uint16_t kMask = 0xF0FF;  // colours and the four style bits
  return (classAttributes_[a % 128] & kMask) == (classAttributes_[b % 128] & kMask);
}

void PrintJob::setClassAttributes(uint8_t cls) {
  const int32_t* flags = settings_.font.flags;
  if (cls == 0) {
    device_->setBold(flags[2]);
    device_->setItalic(flags[3]);
    device_->setUnderline(flags[5]);
    device_->setTextColour(0, 0, 0);
    device_->setBackgroundColour(255, 255, 255);
    return;
  }
  const uint16_t word = classAttributes_[cls % 128];
  device_->setBold(word & 0x1000);
  device_->setItalic(word & 0x2000);
  device_->setUnderline(word & 0x8000);
  PaletteColour text = colours_[word & 0x0F], back = colours_[(word >> 4) & 0x0F];
  if (word & 0x4000) std::swap(text, back);
  device_->setTextColour(text.red, text.green, text.blue);
  device_->setBackgroundColour(back.red, back.green, back.blue);
}

void PrintJob::printElement(Element* e) {
  if (lineOnPage_ > linesPerPage_) newPage();
  std::string text, fonts;
  if (expandTabs_ && (e->flags3 & ELEM3_TABS)) {
    std::string t(LEX_TEXTMAX + 1, '\0'), f(LEX_TEXTMAX + 1, '\0');
    int n = tabexpand(document_, e, t.data(), f.data());
    text.assign(t.data(), std::max(0, n));
    fonts.assign(f.data(), std::max(0, n));
  } else {
    text.assign(e->text.data ? e->text.data : "", e->text.length);
    fonts.assign(e->fonts.data ? e->fonts.data : "", e->fonts.length);
  }
  if (settings_.tokenized && fonts.empty()) fonts.assign(text.size(), e->defaultFont);
  if (settings_.lineNumbers) {
    std::string number = std::to_string(nextLineNumber_);
    if (number.size() < numberWidth_) number.insert(0, numberWidth_ - number.size(), ' ');
    text.insert(0, number + ". ");
    if (settings_.tokenized) fonts.insert(0, numberWidth_ + 2, '\0');
  }
  const int y = static_cast<int>((lineOnPage_ + topMarginLines_ - 1) * lineHeight_);
  const int x = leftMargin_;
  if (!settings_.tokenized) {
    if (lineOnPage_ == 1) device_->setBold(settings_.font.flags[2]);
    device_->drawText(x, y, text.data(), static_cast<int>(text.size()));
  } else if (!fonts.empty()) {
    device_->moveTo(x, y);
    if (text.size() < fonts.size()) text.resize(fonts.size(), ' ');
    size_t at = 0;
    while (at < fonts.size()) {
      const uint8_t cls = static_cast<uint8_t>(fonts[at]);
      if (!looksSame(cls, currentClass_) || lineOnPage_ == 1) {
        currentClass_ = cls;
        setClassAttributes(cls);
      }
      size_t end = at + 1;
      while (end < fonts.size() && looksSame(static_cast<uint8_t>(fonts[end]), currentClass_))
        ++end;
      device_->drawAtCurrent(text.data() + at, static_cast<int>(end - at));
      at = end;
    }
  }
  lineOnPage_++;
  nextLineNumber_++;
}
}  // namespace

int startprintjob(DocView* view, const PrintSettings& settings) {
  if (!view || !view->document) return -1;
  PrintJob* job = new (std::nothrow) PrintJob(view, settings);
  if (!job) return -1;
  try {
    job->start();
  } catch (const std::exception&) {
    delete job;
    return -1;
  }
  return 0;
}

int printjobcount() {
  std::lock_guard<std::mutex> guard(g_jobsLock);
  return static_cast<int>(g_jobs.size());
}

int waitprintjobs(int milliseconds) {
  std::unique_lock<std::mutex> guard(g_jobsLock);
  return g_jobsEnded.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [] { return g_jobs.empty(); })
             ? 0
             : 1;
}

std::vector<PrintJobShown> printjobwindows() {
  std::lock_guard<std::mutex> guard(g_jobsLock);
  std::vector<PrintJobShown> out;
  for (auto it = g_jobs.rbegin(); it != g_jobs.rend(); ++it)
    out.push_back({(*it)->statusWindow.component, (*it)->statusWindow.stopEnabled,
                   (*it)->statusWindow.stop.load() != 0});
  return out;
}

void stopprintjobs() {
  std::lock_guard<std::mutex> guard(g_jobsLock);
  for (PrintJob* j : g_jobs) j->statusWindow.stop = 1;
}

void setprintpagewatch(void (*watch)(uint32_t page)) { g_pageWatch = watch; }
