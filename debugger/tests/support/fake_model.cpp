/*
 * Implements the debugger model in memory for tests: descriptors become a tree of programs,
 * modules, views, files and entries, while runs, breaks and evaluations follow scripted data
 * instead of a host. A FakeDebugger owns one machine and one break manager, the machine owns at
 * most one job in debug, and the job owns its programs and its thread. When a program or break is
 * added or removed, the pointer to it is set before observers are told, so they can ask what
 * changed. Evaluations, hooks and column headings sit in one static registry shared by the whole
 * test program until reset clears it. The weak definitions at the end supply the model's static
 * functions and give way to ordinary definitions linked beside them.
 */
#include "fake_model.h"

#include <algorithm>
#include <cctype>

namespace fake {

namespace {

// Takes off trailing blanks only, so "MYLIB     " becomes "MYLIB". A text of nothing but blanks
// finds no last character and gives an empty string.
std::string trimmed(const std::string& s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Host names compare in their ten-character form.
bool sameName(const std::string& a, const std::string& b) { return SimpleName(a) == SimpleName(b); }

// Defined by exclusion: a state other than these three counts as a stop, including one added
// later.
bool isStopState(unsigned char s) {
    return s != Thread::running && s != Thread::refreshed && s != Thread::ended;
}

// The evaluator pointers are not owned. ~FakeEvaluator takes itself out of both lists, which keeps
// them free of evaluators already destroyed.
struct Registry {
    std::map<std::string, Evaluation> evaluations;
    std::vector<FakeEvaluator*> pending;
    std::vector<FakeEvaluator*> evaluating;  // those of the joint evaluation still to be done
    std::function<bool(FakeDebugger&)> onCreate;
    std::function<void(FakeMachine&)> onMachine;
    std::vector<std::string> headings;
    // Points into the strings of headings, so it must be rebuilt whenever those change.
    std::vector<const char*> headingPtrs;
};

// The static is built on the first call, and every caller then shares that one object.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// ---- FakeFile --------------------------------------------------------------------------------

FakeFile::FakeFile(FakeView* view, unsigned long id, FileDesc desc, long firstViewLine)
    : view_(view), id_(id), desc_(std::move(desc)), first_(firstViewLine) {
    // Splits at the last slash: "a/b/c" gives path "a/b" and name "c". Without a slash the whole
    // text is the name and the path stays empty.
    std::size_t slash = desc_.fullName.rfind('/');
    name_ = slash == std::string::npos ? desc_.fullName : desc_.fullName.substr(slash + 1);
    path_ = slash == std::string::npos ? std::string() : desc_.fullName.substr(0, slash);
}

FakeFile::~FakeFile() = default;

// Answers 0 unless the file is verified, even though the lines are already held in the descriptor.
long FakeFile::longestLineLength() const {
    if (status_ != File::verified) return 0;
    long longest = 0;
    for (const std::string& l : desc_.lines) longest = std::max(longest, static_cast<long>(l.size()));
    return longest;
}

std::unique_ptr<Position> FakeFile::startingLineNumber() const {
    return std::make_unique<SourcePosition>(view_, first_, 1);
}

std::unique_ptr<Position> FakeFile::endingLineNumber() const {
    return std::make_unique<SourcePosition>(view_, first_ + lineCount() - 1, 1);
}

// Lines beyond the end of the executable list count as executable, so a descriptor with an empty
// list makes every line executable. The argument is a line of the file counted from 1, which
// callers have to check against the file first.
bool FakeFile::executable(long fileLine) const {
    std::size_t i = static_cast<std::size_t>(fileLine - 1);
    return i >= desc_.executable.size() || desc_.executable[i];
}

std::optional<std::string> FakeFile::line(const Position* position, long& length,
                                          unsigned char& flag) {
    length = 0;
    flag = 0;
    if (!position || position->numberOfPositions() == 0) return std::nullopt;
    long fileLine = position->line(0) - first_ + 1;
    if (fileLine < 1 || fileLine > lineCount()) return std::nullopt;
    const std::string& t = desc_.lines[static_cast<std::size_t>(fileLine - 1)];
    length = static_cast<long>(t.size());
    flag = executable(fileLine) ? 1 : 0;
    return t;
}

unsigned long FakeFile::modIdentifier() const { return view_->fakeMod().identifier(); }

// Records each name asked for, a null one as an empty text. A name listed in missingNames fails at
// once with reason 1. Otherwise an empty name or "*" keeps the present file name, another one
// replaces it, and in both cases the file must be verified again.
void FakeFile::override(const char* fileName) {
    std::string n = fileName ? fileName : "";
    overrides.push_back(n);
    if (std::find(missingNames.begin(), missingNames.end(), n) != missingNames.end()) {
        status_ = File::verifyFailed;
        why_ = 1;
        return;
    }
    if (!n.empty() && n != "*") desc_.fullName = n;
    status_ = File::notVerified;
    why_ = 0;
}

// A verified file stays verified, so setting failWhy_ afterwards has no effect until override
// changes the status. A file that failed is tried again at each call.
int FakeFile::verify() {
    if (status_ == File::verified) return status_;
    if (failWhy_) {
        status_ = File::verifyFailed;
        why_ = failWhy_;
    } else {
        status_ = File::verified;
        why_ = 0;
    }
    return status_;
}

// Searches from the start position through count lines, going round from the last line to the
// first, and returns the match as a view line and a column counted from 1. Null means not found,
// whereas an empty search text returns a position with just its view set.
std::unique_ptr<Position> FakeFile::searchForward(const Position* start, long count,
                                                  const char* text, bool caseSensitive) {
    std::string needle = text ? text : "";
    if (needle.empty()) {
        auto p = std::make_unique<SourcePosition>();
        p->setView(view_);
        return p;
    }
    long n = lineCount();
    if (n == 0) return nullptr;
    auto fold = [&](std::string s) {
        // toupper is defined only for unsigned char values and EOF, hence the cast before a
        // character with its high bit set is passed.
        if (!caseSensitive)
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    needle = fold(needle);
    long line = start && start->numberOfPositions() ? start->line(0) - first_ + 1 : 1;
    long column = start && start->numberOfPositions() ? start->column(0) : 1;
    // A start outside this file, for instance in a neighbouring file of the view, begins the
    // search at the file's first line.
    if (line < 1 || line > n) line = 1, column = 1;
    long lines = (count == 0 || count >= n) ? n + (column > 1 ? 1 : 0) : count;
    for (long i = 0; i < lines; ++i) {
        long l = (line - 1 + i) % n + 1;
        std::string hay = fold(desc_.lines[static_cast<std::size_t>(l - 1)]);
        std::size_t from = (i == 0) ? static_cast<std::size_t>(std::max(0L, column - 1)) : 0;
        if (i == n) from = 0;  // the start line once more, before its start column
        std::size_t at = from <= hay.size() ? hay.find(needle, from) : std::string::npos;
        if (at != std::string::npos)
            return std::make_unique<SourcePosition>(view_, first_ + l - 1,
                                                    static_cast<long>(at) + 1);
    }
    return nullptr;
}

// ---- FakeView --------------------------------------------------------------------------------

FakeView::FakeView(FakeMod* mod, unsigned long id, const ViewDesc& desc)
    : mod_(mod), id_(id), type_(desc.type), inDebug_(desc.inDebug), current_(nullptr, 1, 1) {
    // Types 1 to 3 pick their name by type - 1. Another type can still be built, under the name
    // "UNKNOWN", but viewType throws for it.
    static const char* const names[] = {"TEXT", "LISTING", "STATEMENT"};
    name_ = (type_ >= 1 && type_ <= 3) ? names[type_ - 1] : "UNKNOWN";
    long first = 1;
    unsigned long fileId = 1;
    for (const FileDesc& f : desc.files) {
        files_.push_back(std::make_unique<FakeFile>(this, fileId++, f, first));
        first += static_cast<long>(f.lines.size());
    }
    current_.setView(this);
}

// The end is announced from the destructor's body, while the view's files still exist.
FakeView::~FakeView() { notifyObservers(-1); }

// Always throws; moveTo is what changes the current position here.
void FakeView::changePosition(const Position*) {
    throw UnimplementedEcp("ViewInDebug::changePosition(const Position *position) method",
                           __FILE__, __LINE__);
}

std::unique_ptr<Position> FakeView::getPosition(unsigned long fileId, long line,
                                                long column) const {
    if (!inDebug_) throw NotInDebugEcp("view", name_.c_str(), __FILE__, __LINE__);
    if (fileId == 0 || fileId > files_.size()) return nullptr;
    const FakeFile& f = *files_[fileId - 1];
    if (line < 1 || line > f.lineCount()) return nullptr;
    return std::make_unique<SourcePosition>(this, f.firstViewLine() + line - 1, column);
}

// A null file is passed on as id 0, which the overload above answers with null.
std::unique_ptr<Position> FakeView::getPosition(const File* file, long line, long column) const {
    return getPosition(file ? file->viewIdentifier() : 0, line, column);
}

Mod* FakeView::mod() const { return mod_; }

std::unique_ptr<FileList> FakeView::listFiles() const {
    auto l = std::make_unique<FileList>();
    for (const auto& f : files_) l->push_back(f.get());
    return l;
}

File* FakeView::findFile(unsigned long fileId) const {
    if (fileId == 0 || fileId > files_.size()) return nullptr;
    return files_[fileId - 1].get();
}

int FakeView::viewType() const {
    if (type_ < 1 || type_ > 3)
        throw InternalErrorException("unsupported view type encountered", __FILE__, __LINE__);
    return type_;
}

// Each file covers the view lines from its first one up to, but not including, its first plus its
// line count. An empty file therefore covers none.
File* FakeView::mapPositionToFile(const Position* position) const {
    if (!position || position->numberOfPositions() == 0) return nullptr;
    long l = position->line(0);
    for (const auto& f : files_)
        if (l >= f->firstViewLine() && l < f->firstViewLine() + f->lineCount()) return f.get();
    return nullptr;
}

Entry* FakeView::mapPositionToEntry(const Position* position) {
    if (!position || position->numberOfPositions() == 0) return nullptr;
    long l = position->line(0);
    for (const auto& e : mod_->entries()) {
        const EntryDesc& s = e->desc();
        if (s.startLine == 0) continue;
        long end = s.endLine ? s.endLine : s.startLine;
        if (l >= s.startLine && l <= end) return e.get();
    }
    return nullptr;
}

unsigned long FakeView::mapViewLineToSourceLine(unsigned long viewLine) const {
    ++mapCalls;
    long l = static_cast<long>(viewLine);
    for (const auto& f : files_)
        if (l >= f->firstViewLine() && l < f->firstViewLine() + f->lineCount())
            return static_cast<unsigned long>(l - f->firstViewLine() + 1);
    return 0;
}

void FakeView::moveTo(long viewLine, long column) {
    // The position is replaced before the notification, so an observer that asks for it gets the
    // new one.
    current_ = SourcePosition(this, viewLine, column);
    notifyObservers(ModView::currentPositionChanged);
}

long FakeView::numberOfLines() const {
    long n = 0;
    for (const auto& f : files_) n += f->lineCount();
    return n;
}

// ---- FakeEntry -------------------------------------------------------------------------------

FakeEntry::FakeEntry(FakeMod* mod, long processId, EntryDesc desc)
    : mod_(mod), processId_(processId), desc_(std::move(desc)),
      procName_(desc_.procedureName.empty() ? desc_.name : desc_.procedureName) {}

// Null for an entry without a start line. A null view means the module's current one; the line
// number is used as it stands and is not mapped between views.
std::unique_ptr<Position> FakeEntry::startingPosition(const ModView* view) {
    if (desc_.startLine == 0) return nullptr;
    return std::make_unique<SourcePosition>(view ? view : mod_->currentModView(), desc_.startLine, 1);
}

std::unique_ptr<Position> FakeEntry::endingPosition(const ModView* view) {
    // An entry without an end line ends where it starts; with neither there is no position.
    long l = desc_.endLine ? desc_.endLine : desc_.startLine;
    if (l == 0) return nullptr;
    return std::make_unique<SourcePosition>(view ? view : mod_->currentModView(), l, 1);
}

unsigned long FakeEntry::modIdentifier() const { return mod_->identifier(); }
Mod* FakeEntry::mod() const { return mod_; }

// ---- FakeMod ---------------------------------------------------------------------------------

FakeMod::FakeMod(FakeProg* prog, unsigned long id, const ModDesc& desc)
    : prog_(prog), id_(id), desc_(desc), name_(desc.name) {
    // View ids count from 1 within the module, and the first view becomes the current one. A
    // module without views has no current view.
    unsigned long viewId = 1;
    for (const ViewDesc& v : desc.views) views_.push_back(std::make_unique<FakeView>(this, viewId++, v));
    if (!views_.empty()) current_ = views_.front().get();
    // Entry ids come from the job rather than from a count within the module.
    for (const EntryDesc& e : desc.entries)
        entries_.push_back(
            std::make_unique<FakeEntry>(this, prog->fakeProcess().grantEntryId(), e));
}

FakeMod::~FakeMod() {
    // Observers are told first, while entries and views can still be read; the entries then go
    // before the views.
    notifyObservers(-1);
    entries_.clear();
    views_.clear();
}

// Modules keep no breaks of their own. The list is put together by the debugger's break manager at
// each call, from the breaks whose view belongs to this module.
std::unique_ptr<BreakList> FakeMod::listBreaks() const {
    return prog_->fakeProcess().fakeMachine().fakeDebugger().fakeBreakManager().breaksIn(this);
}

Prog* FakeMod::prog() const { return prog_; }

void FakeMod::debugView(ModView* view) {
    current_ = view;
    notifyObservers(Mod::currentViewChanged);
}

std::unique_ptr<ViewList> FakeMod::listViews() const {
    auto l = std::make_unique<ViewList>();
    for (const auto& v : views_) l->push_back(v.get());
    return l;
}

std::unique_ptr<Position> FakeMod::mapViewPosition(const ModView* from, const ModView* to,
                                                   const Position* position) {
    if (!from || !to || !position || position->numberOfPositions() == 0) return nullptr;
    const File* f = from->mapPositionToFile(position);
    if (!f) return nullptr;
    long fileLine = static_cast<long>(
        from->mapViewLineToSourceLine(static_cast<unsigned long>(position->line(0))));
    return to->getPosition(f->viewIdentifier(), fileLine, position->column(0));
}

std::unique_ptr<EntryList> FakeMod::listEntries() const {
    auto l = std::make_unique<EntryList>();
    for (const auto& e : entries_) l->push_back(e.get());
    return l;
}

Entry* FakeMod::findMain() const {
    for (const auto& e : entries_)
        if (e->isMain()) return e.get();
    return nullptr;
}

ModView* FakeMod::findView(unsigned long viewId) const {
    for (const auto& v : views_)
        if (v->identifier() == viewId) return v.get();
    return nullptr;
}

// Looks in the current view only, so the same id can name another file after debugView.
File* FakeMod::findFile(unsigned long fileId) const {
    return current_ ? current_->findFile(fileId) : nullptr;
}

// ---- FakeProg --------------------------------------------------------------------------------

FakeProg::FakeProg(FakeProcess* process, unsigned long id, const std::string& library,
                   const std::string& program, int type, const ProgDesc& desc)
    : process_(process), id_(id), library_(library), program_(program), type_(type), desc_(desc) {
    // SimpleName brings each part into the host's ten-character form, and the padding is then cut
    // so that the name reads like "MYLIB/PAYROLL".
    fullName_ = trimmed(SimpleName(library).str()) + "/" + trimmed(SimpleName(program).str());
    qualifiedName_ = fullName_;
    for (const ModDesc& m : desc.modules) {
        auto mod = std::make_unique<FakeMod>(this, process_->nextModId(), m);
        // The module was built with the id the job was about to hand out. It must be entered in
        // the job's table before the next module asks, because findMod uses the id as the index
        // there.
        process_->grantModId(mod.get());
        mods_.push_back(std::move(mod));
    }
    // The main module is current at first, otherwise the first module; a program without modules
    // has none.
    current_ = findMain();
    if (!current_ && !mods_.empty()) current_ = mods_.front().get();
}

FakeProg::~FakeProg() {
    // Told while the modules still exist, since observers may look at them; each module then
    // announces its own end.
    notifyObservers(-1);
    mods_.clear();
}

Process* FakeProg::process() const { return process_; }

// An unknown name throws and changes nothing. Choosing the module that is already current still
// records it as changed_, but sends no notification.
void FakeProg::debugModule(const char* moduleName) {
    Mod* m = getModule(moduleName);
    if (!m) throw NoSuchItemEcp("module", moduleName, __FILE__, __LINE__);
    changed_ = m;
    if (m != current_) {
        current_ = m;
        notifyObservers(Prog::currentModuleChanged);
    }
}

// Names are compared in their ten-character form, with a null name taken as an empty one. The
// first match is returned, or null.
Mod* FakeProg::getModule(const char* moduleName) const {
    std::string n = moduleName ? moduleName : "";
    for (const auto& m : mods_)
        if (sameName(m->name(), n)) return m.get();
    return nullptr;
}

std::unique_ptr<ModList> FakeProg::listModules() const {
    auto l = std::make_unique<ModList>();
    for (const auto& m : mods_) l->push_back(m.get());
    return l;
}

Mod* FakeProg::findMod(unsigned long moduleId) const {
    for (const auto& m : mods_)
        if (m->identifier() == moduleId) return m.get();
    return nullptr;
}

Mod* FakeProg::findMain() const {
    for (const auto& m : mods_)
        if (m->main()) return m.get();
    return nullptr;
}

// ---- FakeFrame and FakeStack -----------------------------------------------------------------

FakeFrame::FakeFrame(std::string name, FakeView* view, long line, std::vector<std::string> columns)
    : name_(std::move(name)), view_(view), position_(view, line, 1), columns_(std::move(columns)) {}

// Columns count from 1, and one beyond those given yields null. The text belongs to the frame and
// lasts no longer than it does.
const char* FakeFrame::columnData(int column) const {
    if (column < 1 || static_cast<std::size_t>(column) > columns_.size()) return nullptr;
    return columns_[static_cast<std::size_t>(column - 1)].c_str();
}

// Throws while the stack is disabled. The list only borrows the frames, so it must not be used
// after setFrames has replaced them.
std::unique_ptr<FrameList> FakeStack::listFrames() const {
    if (!enabled_) throw NoSuchItemEcp("call stack", "call stack", __FILE__, __LINE__);
    auto l = std::make_unique<FrameList>();
    for (const auto& f : frames_) l->push_back(f.get());
    return l;
}

// Reports 0 while disabled, although the frames are kept and count again after enable.
int FakeStack::countTotalFrames() const { return enabled_ ? static_cast<int>(frames_.size()) : 0; }

void FakeStack::enable() { enabled_ = true; }

void FakeStack::disable() {
    enabled_ = false;
    changed_ = 0;
}

// Destroys the former frames and counts every new one as changed, whether or not the stack is
// enabled.
void FakeStack::setFrames(std::vector<std::unique_ptr<FakeFrame>> frames) {
    frames_ = std::move(frames);
    changed_ = static_cast<int>(frames_.size());
}

// ---- FakeThread ------------------------------------------------------------------------------

FakeThread::FakeThread(FakeProcess* process, long id) : process_(process), id_(id) {}

FakeThread::~FakeThread() { notifyObservers(-1); }

Process* FakeThread::process() const { return process_; }

// Guards the calls that start the thread. A run finishes within resume, so what this refuses is a
// thread that has ended or one still running between stepIntoDelayedWait and waitForStop.
void FakeThread::refuseUnlessStopped() {
    // Before the program's first run the thread is "running" only nominally: it may be started.
    if (resumes > 0 && !isStopState(state_))
        throw AlreadyIsEcp("job", process_->name(), "running or has ended", __FILE__, __LINE__);
}

void FakeThread::setState(unsigned char state, bool notify) {
    state_ = state;
    if (notify) notifyObservers(state);
}

// Plays a whole run within the call: the state goes to running and then to the stop or the end
// chosen below. A negative mode keeps the former one, so continu after a step behaves as another
// step. A value in runToLine is a view line.
void FakeThread::resume(int mode, std::optional<long> runToLine) {
    ++resumes;
    if (mode >= 0) mode_ = mode;
    msgId_.reset();
    msgText_.reset();
    setState(Thread::running);

    Stop stop;
    // Stops queued by the test come before everything else. After them the order is the run-to
    // line, the completed step, the next break and finally the end of the job.
    if (!stops_.empty()) {
        stop = std::move(stops_.front());
        stops_.pop_front();
    } else if (runToLine) {
        stop.state = Thread::runToSuccessful;
        stop.line = *runToLine;
    } else if (mode_ == 1) {
        stop.state = Thread::stoppedAtStepCompletion;
    } else if (std::optional<Stop> atBreak = nextBreakStop()) {
        stop = *atBreak;
    } else {
        stop.state = Thread::ended;
    }
    // Runs while the state is still running. If it throws, no stop is recorded and the thread
    // stays in that state.
    if (stop.raise) stop.raise();

    if (stop.state == Thread::ended) {
        // An ended thread has no place, so the frame and view of the last stop go before the state
        // changes.
        current_ = nullptr;
        stopFrame_.reset();
        stopView_ = nullptr;
        setState(Thread::ended);
        return;
    }
    // Where: the named module of the current program (else its main module), its current view.
    FakeProg* prog = nullptr;
    if (Prog* p = process_->currentProg()) prog = static_cast<FakeProg*>(p);
    Mod* mod = nullptr;
    if (prog) mod = stop.module.empty() ? (prog->currentMod() ? prog->currentMod() : prog->findMain())
                                        : prog->getModule(stop.module.c_str());
    FakeView* view = mod ? static_cast<FakeView*>(mod->currentModView()) : nullptr;
    long line = stop.line;
    if (line == 0) {
        if (stopView_ == view && stopLine_ > 0)
            line = stopLine_ + 1;
        else if (mod && mod->findMain() && static_cast<FakeEntry*>(mod->findMain())->desc().startLine)
            line = static_cast<FakeEntry*>(mod->findMain())->desc().startLine;
        else
            line = 1;
    }
    stopView_ = view;
    stopLine_ = line;
    watchNumber_ = stop.watchNumber;
    // The message belongs to exception stops only. Both fields were cleared when the run began, so
    // another kind of stop shows no old message.
    if (stop.state == Thread::stoppedAtException) {
        msgId_ = stop.messageId;
        msgText_ = stop.messageText;
    }
    SourcePosition at(view, line, 1);
    // The frame is named after the entry that covers the line, else after the module, else it has
    // no name.
    Entry* entry = view ? view->mapPositionToEntry(&at) : nullptr;
    stopFrame_ = std::make_unique<FakeFrame>(entry ? entry->name() : (mod ? mod->name() : ""), view,
                                             line, std::vector<std::string>{});
    // Each stop makes its own frame current, which undoes an earlier choice made through
    // debugFrame.
    current_ = stopFrame_.get();
    // The view moves before the thread takes its stop state, so whoever reacts to the stop finds
    // the view already at the new line.
    if (view) view->moveTo(line);
    setState(stop.state);
}

std::optional<Stop> FakeThread::nextBreakStop() {
    // The run goes on from the line after the stop, in the view of the stop (before the first
    // stop: the current module's current view from its first line).
    FakeView* view = stopView_;
    long line = view ? stopLine_ + 1 : 1;
    if (!view) {
        Prog* p = process_->currentProg();
        Mod* m = p ? (p->currentMod() ? p->currentMod() : p->findMain()) : nullptr;
        view = m ? static_cast<FakeView*>(m->currentModView()) : nullptr;
    }
    if (!view) return std::nullopt;
    FakeBreakManager& manager = process_->fakeMachine().fakeDebugger().fakeBreakManager();
    // The scan does not go round: when no break is met by the last line, nothing is returned and
    // resume ends the job.
    for (; line <= view->numberOfLines(); ++line) {
        SourcePosition at(view, line, 1);
        auto* brk = static_cast<FakeBreak*>(manager.find(view, &at));
        // The order matters: hit is asked only of a break that is enabled, so a disabled one is
        // passed without that call.
        if (brk && brk->abled() && brk->hit()) {
            Stop s = stopAt(Thread::stoppedAtBreak, line, view->fakeMod().name());
            return s;
        }
    }
    return std::nullopt;
}

void FakeThread::continu() {
    refuseUnlessStopped();
    resume(-1, std::nullopt);
}

// Returns -1, without starting the thread, for a missing position or a line that cannot be
// executed. Otherwise the run is played at once and 0 returned, also when a queued stop ended it
// somewhere else.
int FakeThread::runTo(ModView* view, const Position* position) {
    refuseUnlessStopped();
    if (!position || position->numberOfPositions() == 0) return -1;
    if (auto* v = dynamic_cast<FakeView*>(view)) {
        File* f = v->mapPositionToFile(position);
        auto* ff = static_cast<FakeFile*>(f);
        if (!ff || !ff->executable(position->line(0) - ff->firstViewLine() + 1)) return -1;
    }
    resume(0, position->line(0));
    return 0;
}

// The view and the count are ignored, and stepping over is played exactly like stepping into: one
// step in mode 1.
void FakeThread::stepInto(ModView*, int) {
    refuseUnlessStopped();
    resume(1, std::nullopt);
}

void FakeThread::stepOver(ModView*, int) {
    refuseUnlessStopped();
    resume(1, std::nullopt);
}

// Starts a step without finishing it. The thread stays running until waitForStop plays the rest,
// which lets a test look at the time between.
void FakeThread::stepIntoDelayedWait() {
    refuseUnlessStopped();
    mode_ = 1;
    pending_ = true;
    // Counted here so that refuseUnlessStopped blocks a further start during the wait, even when
    // this was the thread's first one.
    ++resumes;
    setState(Thread::running);
}

void FakeThread::run() {
    refuseUnlessStopped();
    resume(0, std::nullopt);
}

// Only a running thread can be waited for. The negative mode passed on keeps the step mode set by
// stepIntoDelayedWait, so without a queued stop the wait ends as a completed step.
void FakeThread::waitForStop() {
    if (state_ != Thread::running)
        throw AlreadyIsEcp("job", process_->name(), "running or has ended", __FILE__, __LINE__);
    pending_ = false;
    --resumes;  // resume counts it again
    resume(-1, std::nullopt);
}

void FakeThread::debugFrame(Frame* frame) {
    current_ = frame;
    notifyObservers(Thread::currentFrameChanged);
}

// Gives the frame of the last stop, not the one chosen with debugFrame, and throws when the thread
// is not stopped.
Frame* FakeThread::stoppedAt() {
    if (!isStopState(state_))
        throw AlreadyIsEcp("job", process_->name(), "running or has ended", __FILE__, __LINE__);
    return stopFrame_.get();
}

long FakeThread::stoppedAtWatchNumber() {
    if (!isStopState(state_))
        throw AlreadyIsEcp("job", process_->name(), "running or has ended", __FILE__, __LINE__);
    return watchNumber_;
}

// ---- FakeProcess -----------------------------------------------------------------------------

FakeProcess::FakeProcess(FakeMachine* machine, std::string name, std::string user, long number,
                         bool inDebug)
    : machine_(machine), name_(std::move(name)), user_(std::move(user)), number_(number),
      inDebug_(inDebug), timeStamp_("010101000000") {
    // Only a job in debug has a thread. One made for a job listing has none, and its queries that
    // go through requireInDebug throw.
    if (inDebug_) thread_ = std::make_unique<FakeThread>(this);
}

FakeProcess::~FakeProcess() {
    // As the job in debug does: each program is announced as removed, then deleted.
    ending_ = true;
    while (!progs_.empty()) removeProgram(progs_.front().get());
    // The thread announces its end before the job does, and after the programs have gone.
    thread_.reset();
    notifyObservers(-1);
}

Machine* FakeProcess::mashine() const { return machine_; }

void FakeProcess::requireInDebug() const {
    if (!inDebug_) throw NotInDebugEcp("job", name_.c_str(), __FILE__, __LINE__);
}

// The id is the module's index in modIds_. Removing a program sets its slots to null without
// erasing them, so the ids of other modules stay right and an old id is not given out again.
unsigned long FakeProcess::grantModId(Mod* mod) {
    modIds_.push_back(mod);
    return modIds_.size() - 1;
}

// Shared by addProgram and debugProgram; prepare marks the latter. A program already present is
// returned with existed set to 1 and no notification, otherwise the catalogue is asked and a new
// one is built. Needs a job in debug and a connected machine.
Prog* FakeProcess::add(const char* library, const char* program, int type,
                       unsigned char& existed, bool prepare) {
    requireInDebug();
    machine_->requireConnection();
    existed = 0;
    std::string lib = library ? library : "*LIBL";
    std::string pgm = program ? program : "";
    // Without a library a program of that name in whichever library matches. Types are compared
    // only as to whether both are 1 or both are not.
    for (const auto& p : progs_)
        if (sameName(p->program(), pgm) && (!library || sameName(p->library(), lib)) &&
            (p->type() == 1) == (type == 1)) {
            existed = 1;
            return p.get();
        }
    const ProgDesc* desc = machine_->findInCatalogue(lib, pgm);
    if (!desc && !library) desc = machine_->findInCatalogue("", pgm);
    // The start is announced before the checks, and each check that fails announces
    // programAddFailed before it throws, so observers see how every attempt ended.
    notifyObservers(Process::startingProgramAdd);
    if (!desc) {
        notifyObservers(Process::programAddFailed);
        throw NoSuchItemEcp("program", pgm.c_str(), __FILE__, __LINE__);
    }
    if (desc->refuseWithMsgId) {
        notifyObservers(Process::programAddFailed);
        HostErrorBlock b = HostErrorBlock::make(desc->refuseWithMsgId->c_str(), "refused");
        throw BackendErrorEcp(&b, nullptr, __FILE__, __LINE__, 330);
    }
    // Only preparing insists on debug data; addProgram accepts a program without it.
    if (prepare && !desc->debugData) {
        notifyObservers(Process::programAddFailed);
        throw NoDebugDataEcp(pgm.c_str(), __FILE__, __LINE__);
    }
    hasProgList_ = true;
    // When no library was given, the program takes the one it is catalogued under. A library
    // passed by the caller is kept as written.
    auto prog = std::make_unique<FakeProg>(this, ++progIds_, library ? lib : machine_->libraryOf(pgm),
                                           pgm, type, *desc);
    FakeProg* made = prog.get();
    progs_.push_back(std::move(prog));
    // Set before the notification, because observers fetch the new program through changedProgram.
    changed_ = made;
    notifyObservers(Process::programAdded);
    // A prepared program becomes both main and current. An added one becomes current only when
    // there was none.
    if (prepare || !current_) {
        if (prepare) main_ = made;
        current_ = made;
        notifyObservers(Process::currentProgramChanged);
    }
    return made;
}

Prog* FakeProcess::addProgram(const char* library, const char* program, pgmType type,
                              unsigned char& existed) {
    return add(library, program, type, existed, false);
}

Prog* FakeProcess::debugProgram(const char* library, const char* program, pgmType type,
                                unsigned char& existed) {
    return add(library, program, type, existed, true);
}

Prog* FakeProcess::changedProgram() const {
    requireInDebug();
    return changed_;
}

Prog* FakeProcess::currentProg() const {
    requireInDebug();
    return current_;
}

// Null until a first program has been added; from then on a list, which can be empty. It only
// borrows the programs.
std::unique_ptr<ProgList> FakeProcess::listPrograms() const {
    requireInDebug();
    if (!hasProgList_) return nullptr;
    auto l = std::make_unique<ProgList>();
    for (const auto& p : progs_) l->push_back(p.get());
    return l;
}

// Takes a program out in a fixed order: its breaks, its module ids, the announcement, the job's
// own pointers and last the object. Observers of programRemoved can therefore still read the
// program, but findMod no longer finds its modules. A program the job does not hold is ignored.
void FakeProcess::removeProgram(FakeProg* prog) {
    auto it = std::find_if(progs_.begin(), progs_.end(),
                           [&](const auto& p) { return p.get() == prog; });
    if (it == progs_.end()) return;
    FakeBreakManager& bm = machine_->fakeDebugger().fakeBreakManager();
    for (int i = 0; i < prog->modCount(); ++i) {
        // breaksIn builds a separate list, so removing the breaks one by one does not disturb the
        // loop. Each deletion is announced while its module and view still exist.
        auto breaks = bm.breaksIn(&prog->fakeMod(static_cast<std::size_t>(i)));
        for (Break* b : *breaks) bm.remove(b);
        for (Mod*& m : modIds_)
            if (m == &prog->fakeMod(static_cast<std::size_t>(i))) m = nullptr;  // revoked
    }
    changed_ = prog;
    notifyObservers(Process::programRemoved);
    std::unique_ptr<FakeProg> gone = std::move(*it);
    progs_.erase(it);
    // Pointers to the program are cleared before it is destroyed, so its own end notification
    // finds none of them left in the job.
    if (changed_ == prog) changed_ = nullptr;
    if (main_ == prog) main_ = nullptr;
    if (current_ == prog) {
        // main_ was cleared just above if it was this program, so the choice cannot fall on the
        // one that is leaving. It goes to the main program, else the oldest remaining one, else
        // none.
        current_ = main_ ? main_ : (progs_.empty() ? nullptr : progs_.front().get());
        if (!ending_) notifyObservers(Process::currentProgramChanged);
    }
    gone.reset();
}

// Returns 0 when removed, 1 for the main program and 2 when the thread is stopped in the program;
// an unknown id throws. The stop is tested first, so a main program the thread stands in gives 2.
int FakeProcess::undebugProgram(unsigned long programId) {
    requireInDebug();
    FakeProg* prog = nullptr;
    for (const auto& p : progs_)
        if (p->identifier() == programId) prog = p.get();
    if (!prog)
        throw NoSuchItemEcp("program ID", std::to_string(programId).c_str(), __FILE__, __LINE__);
    if (thread_ && isStopState(thread_->state()) && thread_->stopView() &&
        &thread_->stopView()->fakeMod().fakeProg() == prog)
        return 2;
    if (prog == main_) return 1;
    notifyObservers(Process::startingProgramRemove);
    removeProgram(prog);
    return 0;
}

Thread* FakeProcess::currentThread() const {
    requireInDebug();
    return thread_.get();
}

Thread* FakeProcess::findThread(long) const {
    throw NotInDebugEcp("job", name_.c_str(), __FILE__, __LINE__);
}

std::unique_ptr<ThreadList> FakeProcess::listThreads() const {
    requireInDebug();
    return nullptr;
}

// The id is an index into the table kept by grantModId. Null for 0, for an id not handed out and
// for a module whose program was removed.
Mod* FakeProcess::findMod(unsigned long moduleId) const {
    requireInDebug();
    if (moduleId == 0 || moduleId >= modIds_.size()) return nullptr;
    return modIds_[moduleId];
}

Prog* FakeProcess::findMain() const {
    requireInDebug();
    return main_;
}

// ---- FakeMachine -----------------------------------------------------------------------------

FakeMachine::FakeMachine(FakeDebugger* debugger, std::string name)
    : debugger_(debugger), name_(std::move(name)) {}

// The job goes first because removing its programs reaches the break manager through this machine.
FakeMachine::~FakeMachine() {
    job_.reset();
    notifyObservers(-1);
}

void FakeMachine::requireConnection() const {
    if (!connected_) throw ConnectionEcp(314, name_.c_str(), __FILE__, __LINE__);
}

// Connecting twice throws with code 310. A refusal throws the test's own code after the start was
// announced and before connected_ is set, so a later attempt is possible once refuseConnect is
// cleared.
void FakeMachine::connect() {
    if (connected_) throw ConnectionEcp(310, name_.c_str(), __FILE__, __LINE__);
    notifyObservers(Machine::startingConnect);
    if (refuseConnect) throw ConnectionEcp(*refuseConnect, name_.c_str(), __FILE__, __LINE__);
    connected_ = true;
    notifyObservers(Machine::connectCompleted);
}

void FakeMachine::disconnect() {
    notifyObservers(Machine::startingDisconnect);
    connected_ = false;
    notifyObservers(Machine::disconnectCompleted);
}

// Unlike disconnect, announces nothing beforehand. The job stays in place, but calls that need the
// connection now throw with code 314.
void FakeMachine::dropConnection() {
    connected_ = false;
    notifyObservers(Machine::connectionDropped);
}

std::unique_ptr<ModList> FakeMachine::listModules(const char*) {
    throw UnimplementedEcp("KarnMachine::listModules(const char *qualifier) method", __FILE__,
                           __LINE__);
}

std::unique_ptr<ProgList> FakeMachine::listPrograms(const char*) {
    throw UnimplementedEcp("KarnMachine::listPrograms(const char *qualifier) method", __FILE__,
                           __LINE__);
}

void FakeMachine::addJob(const std::string& name, const std::string& user, long number) {
    jobs_.push_back({name, user, number});
}

// Makes new objects at each call, owned by the list and not in debug. They describe the jobs named
// with addJob and are separate from job_.
std::unique_ptr<ProcessList> FakeMachine::listProcesses() {
    requireConnection();
    auto l = std::make_unique<ProcessList>();
    for (const JobDesc& j : jobs_)
        l->push_back(std::make_unique<FakeProcess>(this, j.name, j.user, j.number, false));
    return l;
}

void FakeMachine::debugProcess(Process* process) {
    requireConnection();
    // A null process or the job already in debug changes nothing. The second test also protects
    // the lines below, which destroy job_ and then still read process.
    if (!process || process == job_.get()) return;
    // As the host machine does: a job of its own in debug, made from the listed job's identity.
    job_.reset();
    job_ = std::make_unique<FakeProcess>(this, process->name(), process->userName(),
                                         process->identifier(), true);
    // The hook comes before the announcement, so a test can set up the new job before observers
    // meet it.
    if (onDebug) onDebug(*job_);
    notifyObservers(Machine::processAdded);
}

// Puts a job in debug directly: no connection is needed and onDebug is not called, but observers
// are told as usual. A former job is destroyed first.
FakeProcess& FakeMachine::debugJob(const std::string& name, const std::string& user, long number) {
    job_.reset();
    job_ = std::make_unique<FakeProcess>(this, name, user, number, true);
    notifyObservers(Machine::processAdded);
    return *job_;
}

// A null process stands for the job in debug, and a job other than that throws. Observers are told
// while the job still exists; without one, nothing happens.
void FakeMachine::undebugProcess(Process* process) {
    requireConnection();
    if (process && process != job_.get())
        throw AlreadyIsEcp("job", process->name(), "undebugged", __FILE__, __LINE__);
    if (!job_) return;
    notifyObservers(Machine::processRemoved);
    job_.reset();
}

// Returns the entry for this key and creates an empty one when there is none, so a test fills the
// program's description through the reference. Keys are the trimmed ten-character names, as
// findInCatalogue builds them.
ProgDesc& FakeMachine::catalogue(const std::string& library, const std::string& program) {
    return catalogue_[{trimmed(SimpleName(library).str()), trimmed(SimpleName(program).str())}];
}

const ProgDesc* FakeMachine::findInCatalogue(const std::string& library,
                                             const std::string& program) const {
    std::string pgm = trimmed(SimpleName(program).str());
    // An empty library, *LIBL and *CURLIB all search the whole catalogue, and the first entry with
    // the program's name is taken. A real library name has to match exactly in its key.
    if (library.empty() || sameName(library, "*LIBL") || sameName(library, "*CURLIB")) {
        for (const auto& [key, desc] : catalogue_)
            if (key.second == pgm) return &desc;
        return nullptr;
    }
    auto it = catalogue_.find({trimmed(SimpleName(library).str()), pgm});
    return it == catalogue_.end() ? nullptr : &it->second;
}

std::string FakeMachine::libraryOf(const std::string& program) const {
    std::string pgm = trimmed(SimpleName(program).str());
    for (const auto& [key, desc] : catalogue_)
        if (key.second == pgm) return key.first;
    return "*LIBL";
}

// ---- FakeBreak and FakeBreakManager ----------------------------------------------------------

FakeFrequency FakeBreak::copyOf(const BreakFrequency* f) {
    // A break made without a frequency gets from 1, every 1, to 0.
    return f ? FakeFrequency(f->from(), f->every(), f->to()) : FakeFrequency(1, 1, 0);
}

// The position is copied and tied to the break's own view, so the caller's object need not last.
// An empty condition counts as none. A watch gets an address worked out from its id, 0x1030 for id
// 3, and other breaks get 0.
FakeBreak::FakeBreak(FakeBreakManager* manager, long id, unsigned char type, FakeView* view,
                     const Position* position, const char* condition,
                     const BreakFrequency* frequency, const char* expression, long length,
                     long watchNumber)
    : manager_(manager), id_(id), type_(type), view_(view), hasPos_(position != nullptr),
      frequency_(copyOf(frequency)), expression_(expression ? expression : ""), length_(length),
      address_(type == Break::watch ? 0x1000 + id * 16 : 0), watchNumber_(watchNumber) {
    if (position && position->numberOfPositions())
        pos_ = SourcePosition(view, position->line(0), position->column(0));
    if (condition && *condition) trigger_ = condition;
    name_ = type == Break::watch ? "watch " + expression_ : "line " + std::to_string(pos_.numberOfPositions() ? pos_.line(0) : 0);
}

BreakManager* FakeBreak::manager() const { return manager_; }

// Announced even when the break was disabled already; enable does the same.
void FakeBreak::disable() {
    enabled_ = false;
    manager_->announce(this, BreakManager::disabled);
}

void FakeBreak::enable() {
    enabled_ = true;
    manager_->announce(this, BreakManager::enabled);
}

int FakeBreak::change(const Position* position, ModView* view, const char* condition,
                      const BreakFrequency* frequency) {
    // A refusal is used up by one call: its code is returned, the break stays as it was and no one
    // is told.
    if (refuseChange) {
        int r = *refuseChange;
        refuseChange.reset();
        return r;
    }
    // The view is taken over first, because the new position is built on it. A null view or
    // position leaves that part as it was.
    if (view) view_ = static_cast<FakeView*>(view);
    if (position && position->numberOfPositions())
        pos_ = SourcePosition(view_, position->line(0), position->column(0)), hasPos_ = true;
    // Unlike the place, condition and frequency are not kept when left out: no condition removes
    // the old one, and a null frequency goes back to 1, 1, 0.
    if (condition && *condition)
        trigger_ = condition;
    else
        trigger_.reset();
    frequency_ = copyOf(frequency);
    hits_ = 0;
    manager_->announce(this, BreakManager::changed);
    return 0;
}

// Changes what is watched under the same id and watch number and starts the hit count again.
// refuseChange works here as it does in change.
int FakeBreak::changeWatch(const char* expression, long length, const BreakFrequency* frequency) {
    if (refuseChange) {
        int r = *refuseChange;
        refuseChange.reset();
        return r;
    }
    expression_ = expression ? expression : "";
    length_ = length;
    frequency_ = copyOf(frequency);
    hits_ = 0;
    manager_->announce(this, BreakManager::changed);
    return 0;
}

FakeBreakManager::~FakeBreakManager() { notifyObservers(-1); }

// changed_ must be set first, because observers learn which break is meant only by asking the
// manager for it.
void FakeBreakManager::announce(Break* brk, long event) {
    changed_ = brk;
    notifyObservers(event);
}

// Sets result on each path and returns null unless a break was made. Without a usable view and
// position, or on a line that cannot be executed, it is addNotExecutable; a line that already has
// a break gives addExists.
Break* FakeBreakManager::add(int& result, const Position* position, ModView* view,
                             const char* condition, const BreakFrequency* frequency) {
    auto* v = dynamic_cast<FakeView*>(view);
    if (!v || !position || position->numberOfPositions() == 0) {
        result = BreakManager::addNotExecutable;
        return nullptr;
    }
    // Columns and the enabled state play no part in find, so a view line holds at most one line
    // break, and a disabled one also counts as existing.
    if (find(view, position)) {
        result = BreakManager::addExists;
        return nullptr;
    }
    auto* f = static_cast<FakeFile*>(v->mapPositionToFile(position));
    if (!f || !f->executable(position->line(0) - f->firstViewLine() + 1)) {
        result = BreakManager::addNotExecutable;
        return nullptr;
    }
    breaks_.push_back(std::make_unique<FakeBreak>(this, nextId_++, Break::lineBreak, v, position,
                                                  condition, frequency, nullptr, 0, 0));
    result = BreakManager::addSet;
    announce(breaks_.back().get(), BreakManager::added);
    return breaks_.back().get();
}

Break* FakeBreakManager::addWatch(int& result, ModView* view, const Position* position,
                                  const char* expression, long length,
                                  const BreakFrequency* frequency) {
    // A refused watch is reported by an exception, not through result, and nothing is added. The
    // refusal stays in force until the test clears it.
    if (refuseWatch) {
        HostErrorBlock b = HostErrorBlock::make(refuseWatch->c_str(), "watch refused");
        throw BackendErrorEcp(&b, nullptr, __FILE__, __LINE__);
    }
    // A watch has two numbers, its id among all breaks and a watch number of its own, the one
    // findWatch looks for. The same expression may be watched more than once, as no duplicate is
    // looked for.
    breaks_.push_back(std::make_unique<FakeBreak>(this, nextId_++, Break::watch,
                                                  dynamic_cast<FakeView*>(view), position, nullptr,
                                                  frequency, expression, length, nextWatch_++));
    result = BreakManager::addSet;
    announce(breaks_.back().get(), BreakManager::added);
    return breaks_.back().get();
}

Break* FakeBreakManager::addWatch(int& result, const char* expression, long length,
                                  const BreakFrequency* frequency) {
    return addWatch(result, nullptr, nullptr, expression, length, frequency);
}

void FakeBreakManager::debugBreak(Break* brk) {
    current_ = brk;
    notifyObservers(BreakManager::currentBreakChanged);
}

Break* FakeBreakManager::find(long identifier) const {
    for (const auto& b : breaks_)
        if (b->identifier() == identifier) return b.get();
    return nullptr;
}

// Finds line breaks only, by identical view and equal line. A break on the same source line in
// another view is not found.
Break* FakeBreakManager::find(const ModView* view, const Position* position) const {
    if (!position || position->numberOfPositions() == 0) return nullptr;
    for (const auto& b : breaks_)
        if (b->type() == Break::lineBreak && b->modView() == view && b->pos() &&
            b->pos()->line(0) == position->line(0))
            return b.get();
    return nullptr;
}

Break* FakeBreakManager::findWatch(long watchNumber) const {
    for (const auto& b : breaks_)
        if (b->type() == Break::watch && b->watchNumber() == watchNumber) return b.get();
    return nullptr;
}

void FakeBreakManager::remove(long identifier) {
    if (Break* b = find(identifier)) remove(b);
}

void FakeBreakManager::remove(Break* brk) {
    // Looked up again after the announcement, because an observer may have added or removed breaks
    // and so made an earlier iterator invalid.
    auto held = [&] {
        return std::find_if(breaks_.begin(), breaks_.end(),
                            [&](const auto& b) { return b.get() == brk; });
    };
    if (held() == breaks_.end()) return;
    // Observers read changedBreak while they are told, so the break lives until then.
    announce(brk, BreakManager::deleted);
    auto it = held();
    if (it == breaks_.end()) return;  // an observer removed it already
    // Moved out of the list first, so the break is destroyed only at the end of the function, when
    // current_ and changed_ no longer point to it.
    std::unique_ptr<FakeBreak> gone = std::move(*it);
    breaks_.erase(it);
    if (current_ == brk) current_ = nullptr;
    if (changed_ == brk) changed_ = nullptr;
}

// Takes the first break anew each time instead of iterating, so observers may remove others
// meanwhile. Each deletion is announced.
void FakeBreakManager::removeAll() {
    while (!breaks_.empty()) remove(breaks_.front().get());
}

void FakeBreakManager::enableAll() {
    for (const auto& b : breaks_) b->enable();
}

void FakeBreakManager::disableAll() {
    for (const auto& b : breaks_) b->disable();
}

// frequencyResult judges the three numbers. Anything but 0 goes back in result together with a
// null frequency.
std::unique_ptr<BreakFrequency> FakeBreakManager::createFrequency(int& result, std::uint32_t from,
                                                                  std::uint32_t every,
                                                                  std::uint32_t to) {
    result = frequencyResult(from, every, to);
    if (result != 0) return nullptr;
    return std::make_unique<FakeFrequency>(from, every, to);
}

// Watches set without a view belong to no module and are passed over. The list borrows the breaks,
// which the manager still owns.
std::unique_ptr<BreakList> FakeBreakManager::breaksIn(const Mod* mod) const {
    auto l = std::make_unique<BreakList>();
    for (const auto& b : breaks_)
        if (b->modView() && b->modView()->mod() == mod) l->push_back(b.get());
    return l;
}

// ---- FakeDebugger ----------------------------------------------------------------------------

FakeDebugger::FakeDebugger(DebuggerUserInterface* ui) : ui_(ui) {}

FakeDebugger::~FakeDebugger() {
    // The machine's job removes its programs' breaks from the manager, so the manager goes last.
    machine_.reset();
    manager_.reset();
}

bool FakeDebugger::parseArgs(int argc, const char* const* argv) {
    // As the back end's debugger: too few arguments are its usage exception.
    if (argc < 2 || !argv)
        throw MoxDebuggerException(
            "Usage: brunnet [-h] [-rold | -rcur | -rnew | -ralpha] [-commandline] karn-hostname\n",
            "MoxDebugger::BadUsage", __FILE__, __LINE__, 304);
    lastArgs.clear();
    // The arguments are recorded before a refusal, so a test can look at them in either case.
    for (int i = 0; i < argc; ++i) lastArgs.push_back(argv[i] ? argv[i] : "");
    if (refuseArgs) return false;
    // Options stand between the program name and the host, which is the last argument. With "x",
    // "-dontconnect" and "host" only the middle one is examined.
    for (int i = 1; i < argc - 1; ++i)
        if (argv[i] && std::string(argv[i]) == "-dontconnect") dontConnect_ = true;
    makeMachine(argv[argc - 1] ? argv[argc - 1] : "");
    return true;
}

// A machine that is already connected is left alone, since connect would throw. With -dontconnect
// the start succeeds without a connection.
bool FakeDebugger::start() {
    if (failStart) return false;
    if (!dontConnect_ && machine_ && !machine_->connected()) machine_->connect();
    return true;
}

BreakManager* FakeDebugger::breakManager() { return &fakeBreakManager(); }

// The manager is made on first use. Destroying it before the machine would have the job's removal
// of breaks make a new one here.
FakeBreakManager& FakeDebugger::fakeBreakManager() {
    if (!manager_) manager_ = std::make_unique<FakeBreakManager>();
    return *manager_;
}

// Takes ownership of the machine, except when it is of another type, which throws. Adding the
// present machine again only repeats the notification.
void FakeDebugger::addMachine(Machine* machine) {
    auto* m = dynamic_cast<FakeMachine*>(machine);
    if (!m) throw InternalErrorException("machine is a FakeMachine", __FILE__, __LINE__);
    if (m != machine_.get()) {
        // The old machine is destroyed while machine_ is null, not after it already points to the
        // new one; its end is announced during that time.
        machine_.reset();
        machine_.reset(m);
    }
    notifyObservers(Debugger::machineAdded);
}

FakeMachine& FakeDebugger::makeMachine(const std::string& host) {
    auto m = std::make_unique<FakeMachine>(this, host);
    // The hook sees the machine before it is added, so a test can fill its catalogue or set a
    // refusal before observers are told.
    if (registry().onMachine) registry().onMachine(*m);
    addMachine(m.release());
    return *machine_;
}

// The name is ignored, as there is one machine at most. Observers are told while it still exists.
int FakeDebugger::removeMachine(const char*) {
    notifyObservers(Debugger::machineRemoved);
    machine_.reset();
    return 0;
}

// ---- FakeEvaluator ---------------------------------------------------------------------------

FakeEvaluator::FakeEvaluator(std::string expression, const ModView* view,
                             std::optional<SourcePosition> at)
    : expression_(std::move(expression)), view_(view), at_(std::move(at)) {}

FakeEvaluator::~FakeEvaluator() {
    // An evaluator can be freed while it is queued. Leaving both lists keeps evaluateList from
    // calling an object that is gone, and removes repeated entries too.
    for (auto* list : {&registry().pending, &registry().evaluating})
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
    notifyObservers(-1);
}

void FakeEvaluator::setDataTypeRepresentations(const long* representations) {
    // Reads exactly ten values from the caller's array; a null pointer keeps the present ones.
    if (representations) std::copy(representations, representations + 10, reps_);
}

// Only queues the evaluator. The result comes with the next evaluateList, which calls complete.
void FakeEvaluator::evaluate() { registry().pending.push_back(this); }

ExpressionTree* FakeEvaluator::tree() const {
    if (!tree_) throw StillIsExp("evaluator", "an evaluator", "not successfully evaluated", __FILE__, __LINE__);
    return tree_.get();
}

const char* FakeEvaluator::failedEditString() const {
    throw StillIsExp("evaluator", "an evaluator", "previous edit did not fail", __FILE__, __LINE__);
}

// An evaluator made without a view belongs to no program and so answers false for each id.
bool FakeEvaluator::belongsToProg(unsigned long programId) const {
    return view_ && view_->mod() && view_->mod()->prog() &&
           view_->mod()->prog()->identifier() == programId;
}

bool FakeEvaluator::belongsToProg(const Prog* program) const {
    return program && belongsToProg(program->identifier());
}

void FakeEvaluator::complete() {
    auto it = registry().evaluations.find(expression_);
    // The former result is dropped first. An expression that has no evaluation, or one without a
    // builder, ends without a tree and without a notification, and tree throws from then on.
    tree_.reset();
    if (it == registry().evaluations.end() || !it->second.build) return;
    tree_ = std::make_unique<ExpressionTree>();
    // The tree is filled before observers are told, so they can read it at once.
    it->second.build(*tree_);
    notifyObservers(Evaluator::evaluationCompleted);
}

// Looked up when the expression is evaluated, not when the evaluator is made, so it can be set or
// replaced in between.
void setEvaluation(const std::string& expression, Evaluation evaluation) {
    registry().evaluations[expression] = std::move(evaluation);
}

// Brings the registry back to its first state between tests. Evaluators still queued are only
// forgotten here, not destroyed, since others own them.
void reset() {
    Registry& r = registry();
    r.evaluations.clear();
    r.pending.clear();
    r.evaluating.clear();
    r.onCreate = nullptr;
    r.onMachine = nullptr;
    r.headings.clear();
    r.headingPtrs.clear();
}

void setOnCreate(std::function<bool(FakeDebugger&)> hook) { registry().onCreate = std::move(hook); }

void setOnMachine(std::function<void(FakeMachine&)> hook) { registry().onMachine = std::move(hook); }

void setColumnHeadings(std::vector<std::string> headings) {
    Registry& r = registry();
    r.headings = std::move(headings);
    r.headingPtrs.clear();
    // Taken after the strings have their final place. The pointers last until the next call or
    // reset.
    for (const std::string& h : r.headings) r.headingPtrs.push_back(h.c_str());
}

std::size_t pendingEvaluations() { return registry().pending.size(); }

}  // namespace fake

// ---- the back end's statics, for test programs without the back end --------------------------

__attribute__((weak)) Debugger* Debugger::create(DebuggerUserInterface* ui) {
    auto d = std::make_unique<fake::FakeDebugger>(ui);
    auto& hook = fake::registry().onCreate;
    // A hook that returns false makes the creation fail: null is returned and the debugger just
    // made is destroyed. Otherwise it goes to the caller, who owns it from then on.
    if (hook && !hook(*d)) return nullptr;
    return d.release();
}

__attribute__((weak)) Evaluator* Evaluator::createCurrent(const char* expression) {
    return new fake::FakeEvaluator(expression ? expression : "", nullptr, std::nullopt);
}

__attribute__((weak)) Evaluator* Evaluator::createLocal(const char* expression, const ModView* view,
                                                        const Position* position) {
    // A null view is accepted, but one that is not in debug throws before an evaluator is made.
    if (view && !view->inDebug()) throw NotInDebugEcp("view", view->name(), __FILE__, __LINE__);
    std::optional<SourcePosition> at;
    // The position is copied, so the caller's object need not outlive this call.
    if (position && position->numberOfPositions())
        at = SourcePosition(view, position->line(0), position->column(0));
    return new fake::FakeEvaluator(expression ? expression : "", view, std::move(at));
}

__attribute__((weak)) void Evaluator::evaluateList(std::uint32_t) {
    // The evaluators are taken one at a time from a list that a destroyed evaluator leaves,
    // since an observer of one result may free another.
    auto& list = fake::registry().evaluating;
    // The queue is taken over and emptied before the first result, so an evaluator queued by an
    // observer meanwhile waits for the next call.
    list.insert(list.end(), fake::registry().pending.begin(), fake::registry().pending.end());
    fake::registry().pending.clear();
    std::optional<std::string> refused;
    while (!list.empty()) {
        fake::FakeEvaluator* e = list.front();
        // Taken out before it is completed, so the loop moves on whatever its observers do.
        list.erase(list.begin());
        auto it = fake::registry().evaluations.find(e->expression());
        if (it != fake::registry().evaluations.end() && it->second.refuseWithMsgId) {
            // A refusal does not stop the others. If the first and third of three are refused, the
            // second is still completed, and the exception after the loop carries the first one's
            // message id. A refused evaluator keeps the tree it had.
            if (!refused) refused = it->second.refuseWithMsgId;
            continue;
        }
        e->complete();
    }
    if (refused) {
        HostErrorBlock b = HostErrorBlock::make(refused->c_str(), "evaluation refused");
        throw BackendErrorEcp(&b, nullptr, __FILE__, __LINE__);
    }
}

__attribute__((weak)) const char* Evaluator::localVarsString() { return "%LOCALVARS"; }

__attribute__((weak)) const char* const* Stack::getColumnHeadings() {
    // The empty case is answered explicitly, because data() of an empty vector need not be null.
    return fake::registry().headingPtrs.empty() ? nullptr : fake::registry().headingPtrs.data();
}

__attribute__((weak)) int Stack::numberColumns() {
    return static_cast<int>(fake::registry().headingPtrs.size());
}
