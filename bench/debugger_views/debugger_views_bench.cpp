// The views' host traffic and local reading in one run:
// - every line of a 100,000-line host text view read through its file, and a search that hits
//   its last line, counting the view text requests (goals 1,000 and 200) against copying the
//   same text out of memory;
// - 1,000,000 mappings between view and source lines over a file table of 10,000 descriptors
//   against the same over 100 (goal: about the same);
// - a 1,000,000-line local source file indexed and read in order, against reading it with
//   std::getline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "hostapi/job.h"
#include "hostapi/karnmachine.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/program.h"
#include "transport/r7ksupp.h"
#include "views/sourcetext.h"
#include "views/stmtview.h"
#include "views/textbuffer.h"
#include "views/view.h"
#include "views/viewfile.h"
#include "views/viewindebug.h"
#include "views/viewlineinfo.h"
#include "views/viewtext.h"

namespace {
using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Together with kWidth this fixes the layout of MemoryHost::text: line n starts at byte (n - 1) *
// kWidth, with no separators between lines.
constexpr long kLines = 100000;
// Twelve characters of prefix and 128 of text, blank padded.
constexpr long kWidth = 140;

std::string hostLine(long n) {
    char prefix[13];
    std::snprintf(prefix, sizeof prefix, "%06lu000000", static_cast<unsigned long>(n * 100) % 1000000);
    std::string l = std::string(prefix) + (n == kLines ? "the last line" : "line " + std::to_string(n));
    // Each line must have exactly kWidth characters, since retrieveViewText() finds lines by
    // multiplication.
    l.resize(kWidth, ' ');
    return l;
}

TE_TEXT_DESCRIPTOR_T* descriptors(long blocks, long linesEach) {
    auto* d = static_cast<TE_TEXT_DESCRIPTOR_T*>(std::calloc(1, 12 + 12 * blocks));
    d->Header.BytesReturned = d->Header.BytesAvailable = static_cast<int32_t>(12 + 12 * blocks);
    d->Header.EntryCount = static_cast<int32_t>(blocks);
    for (long i = 0; i < blocks; ++i)
        d->entries()[i] = {0, static_cast<int32_t>(1 + i * linesEach), static_cast<int32_t>(linesEach)};
    return d;
}

// The sizes are the 12-byte header, one 32-byte entry and 8 bytes for names. The name uses six of
// those 8 bytes and calloc leaves the rest zero; its length is carried in the entry.
TE_FILE_NAME_T* names() {
    auto* f = static_cast<TE_FILE_NAME_T*>(std::calloc(1, 12 + 32 + 8));
    f->Header.BytesReturned = f->Header.BytesAvailable = 12 + 32 + 8;
    f->Header.EntryCount = 1;
    std::memcpy(f->entries()[0].FileFormat, "RTVF0100", 8);
    f->entries()[0].FileNameLength = 6;
    std::memcpy(f->buffer(), "PAYMOD", 6);
    return f;
}

// One character '1' for each line and no terminator, so the line count has to travel with the
// pointer.
char* allExecutable(long n) {
    char* e = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
    std::memset(e, '1', static_cast<size_t>(n));
    return e;
}

// The host's part: view text out of memory, each request counted.
class MemoryHost : public KarnMachine {
public:
    // Builds all 14,000,000 bytes up front, so a request later costs only its copying.
    MemoryHost() : KarnMachine("BENCH") {
        for (long n = 1; n <= kLines; ++n) text += hostLine(n);
    }
    std::string text;
    long textRequests = 0;

    // `start` counts from 1 and `length` must not exceed kWidth, because the copy takes that many
    // bytes from the start of each stored line. A shorter length cuts off the end of the line.
    TE_TEXT_BUFFER_T* retrieveViewText(const View&, long start, long count, long length) override {
        ++textRequests;
        long lines = std::max(0L, std::min(count, kLines - start + 1));
        size_t bytes = 16 + static_cast<size_t>(lines * length) + 1;
        auto* b = static_cast<TE_TEXT_BUFFER_T*>(std::malloc(bytes));
        // The terminating zero is allocated but not counted in the sizes reported.
        b->BytesReturned = b->BytesAvailable = static_cast<int32_t>(bytes - 1);
        b->NumLines = static_cast<int32_t>(lines);
        b->LineLength = static_cast<int32_t>(length);
        for (long i = 0; i < lines; ++i)
            std::memcpy(b->text() + i * length, text.data() + (start - 1 + i) * kWidth, static_cast<size_t>(length));
        b->text()[lines * length] = '\0';
        return b;
    }
    // The count asked for is ignored: the answer is built with kLines and a map of that many
    // executable lines.
    std::unique_ptr<ViewLineInfo> retrieveViewLineInfo(const View&, long first, long) override {
        return std::make_unique<ViewLineInfo>(first, kLines, 1, allExecutable(kLines));
    }
    // A single descriptor covers the whole view, so the lookup in the file table stays trivial
    // while host reading is measured. The view's line info is dereferenced and must be available
    // at this point.
    std::unique_ptr<ViewFile> retrieveViewFile(View& view) override {
        return std::make_unique<ViewFile>(*view.getViewLineInfo(), descriptors(1, kLines), names());
    }

    // What the benchmark does not ask of the host.
    SharedMemory* logonCache() override { return nullptr; }
    void connect() override {}
    void disconnect() override {}
    bool ping() override { return true; }
    std::uint32_t SupportedServerFunctions() const override { return 0; }
    void debugProcess(Process*) override {}
    void undebugProcess(Process*) override {}
    void continu(MoxThread*, bool) override {}
    std::unique_ptr<JobList> listJobs(const SimpleName&, const SimpleName&, const JobNumber&,
                                      const JobStatus&) override {
        return std::make_unique<JobList>();
    }
    void endRemoteDebug() override {}
    void startRemoteDebug(const SimpleName&, const JobNumber&, const SimpleName&) override {}
    std::string resolveLibrary(const SimpleName&, const SimpleName&, const JobNumber&, const SimpleName&,
                               const SimpleName&, const char*) override {
        return "";
    }
    ShortMatBPgm_T* retrievePgmInfo(const SimpleName&, const SimpleName&, const SimpleName&) override {
        return nullptr;
    }
    void setDebugAttribute(const SimpleName&, const SimpleName&) override {}
    SubmitResult submitDebugCommand(const ModView*, const std::string&) override { return SubmitResult(); }
    // Returns a reference, so the reply lives in the host object rather than in a local.
    const WatchReply& addWatch(const ModView*, const SourcePosition&, const char*, long) override { return watch; }
    SimpleName retrieveDebugAttribute(const SimpleName&) override { return SimpleName(); }
    void boundProgramTermNotify(const SimpleName&, const SimpleName&, long) override {}
    bool IsMoxPgmType(const SimpleName&, const SimpleName&) override { return true; }
    void addBreakpoint(const ModView*, const SourcePosition&) override {}
    void removeBreakpoint(const ModView*, const SourcePosition&) override {}
    void removeAllBreakpoints(const ModView*) override {}
    void stepCommand(const ModView*, unsigned long, StepType) override {}
    void waitOnStop(MoxThread*) override {}
    std::optional<std::string> unmonMessageID() const override { return std::nullopt; }
    std::optional<std::string> unmonMessageText() const override { return std::nullopt; }
    void removeWatch(const ModView*, long) override {}
    std::unique_ptr<ViewInDebug> registerDebugView(const View&) override { return nullptr; }
    std::unique_ptr<StmtView> retrieveStmtView(View&) override { return nullptr; }
    void removeDebugView(const View&) override {}
    std::vector<std::unique_ptr<SourcePosition>> mapViewPosition(const View&, const SourcePosition&, unsigned long,
                                                                 const View* const*) override {
        return {};
    }
    WatchReply watch;
};

// A view whose lines are its source lines, every line executable.
struct Identity : SourceLines {
    unsigned long n;
    explicit Identity(unsigned long count) : n(count) {}
    // Lines count from 1; 0 is the answer for a line outside 1 to n.
    unsigned long sourceLineOf(unsigned long v) const override { return v >= 1 && v <= n ? v : 0; }
    bool lineExecutable(unsigned long) const override { return true; }
};

// Both calls cover 1,000,000 lines and differ only in how finely the table divides them: 100
// descriptors of 10,000 lines, or 10,000 of 100. Each round maps a view line to its source line
// and back. Building the tables is not timed.
double mapping(long blocks) {
    long linesEach = 1000000 / blocks;
    ViewLineInfo lines(1, blocks * linesEach, 1, allExecutable(blocks * linesEach));
    ViewFile table(lines, descriptors(blocks, linesEach), names());
    unsigned long sum = 0;
    auto t0 = Clock::now();
    for (long i = 0; i < 1000000; ++i) {
        // 7919 shares no factor with 1,000,000, so the loop visits each line exactly once, in the
        // order 1, 7920, 15839 and so on. With 100 lines to a descriptor, consecutive lookups land
        // about 79 descriptors apart, so remembering the last descriptor does not help.
        unsigned long v = 1 + static_cast<unsigned long>((i * 7919) % (blocks * linesEach));
        // The sum makes the mapping results observable, so the loop cannot be optimized away.
        sum += table.mapSourceLineToViewLine(1, table.mapViewLineToSourceLine(v));
    }
    double t = ms(Clock::now() - t0);
    if (sum == 0) std::fprintf(stderr, "no mapping\n");
    return t;
}
}  // namespace

// Runs the host view, the mappings and the local file one after another, each with its own
// reference. The goals are printed beside the figures and not enforced: the exit code stays 0
// whatever they are.
int main() {
    MemoryHost host;
    JobInDebug job(SimpleName("BENCH"), SimpleName("USER"), JobNumber("000001"), JobStatus(), &host);
    Program program(SimpleName("MYLIB"), SimpleName("MYLIB"), SimpleName("PAYROLL"), &job);
    Module module(SimpleName("PAYMOD"), true, true, 3, 0, &program);
    char compiler[20] = {0x00, 0x05, 0x00, 0x00};
    View plain(1, SimpleName("*TEXT"), TimeStamp("1261226120000"), CompilerID(compiler), &module);
    ViewInDebug view(plain, 1, kLines, &host);
    // Called ahead of the first clock reading, like verify() below, so that their work is not
    // charged to reading lines.
    view.getViewFile();
    ViewText file(1, kLines, 1, &view);
    file.verify();

    auto t0 = Clock::now();
    size_t total = 0;
    // The host's counter is never reset; each phase takes the difference from its own start.
    long before = host.textRequests;
    // Asks for one line at a time, as a display would. The goal of 1,000 requests for 100,000
    // lines means that a request has to serve 100 lines on average.
    for (long n = 1; n <= kLines; ++n) {
        SourcePosition at(&view, n, 1);
        long length = 0;
        unsigned char executable = 0;
        total += file.line(&at, length, executable)->size();
    }
    double reading = ms(Clock::now() - t0);
    long readRequests = host.textRequests - before;
    auto t1 = Clock::now();
    size_t floor = 0;
    // Copies the 128 characters after the 12-character prefix of each line into a fresh string:
    // the least work that yields the same text line by line.
    for (long n = 1; n <= kLines; ++n) floor += std::string(host.text.data() + (n - 1) * kWidth + 12, kWidth - 12).size();
    double copying = ms(Clock::now() - t1);

    before = host.textRequests;
    SourcePosition first(&view, 1, 1);
    auto t2 = Clock::now();
    auto hit = file.searchForward(&first, 0, "the last line", true);
    double searching = ms(Clock::now() - t2);
    long searchRequests = host.textRequests - before;

    double small = mapping(100), large = mapping(10000);

    // The process id keeps simultaneous runs from sharing a file.
    std::string path = "/tmp/debugger_views_bench." + std::to_string(::getpid()) + ".c";
    {
        // The block closes the stream, so the whole file is written out before SourceText opens
        // it.
        std::ofstream out(path);
        for (long n = 1; n <= 1000000; ++n) out << "\tint line" << n << " = " << n << ";\n";
    }
    Identity identity(1000000);
    auto t3 = Clock::now();
    // Constructed after t3 is taken, so that indexing counts along with reading.
    SourceText local(path, 1, 1000000, 1, false, nullptr, &identity);
    local.verify();
    size_t localTotal = 0;
    for (long n = 1; n <= 1000000; ++n) {
        SourcePosition at(nullptr, n, 1);
        long length = 0;
        unsigned char executable = 0;
        localTotal += local.line(&at, length, executable)->size();
    }
    double localRead = ms(Clock::now() - t3);
    auto t4 = Clock::now();
    size_t getlineTotal = 0;
    {
        std::ifstream in(path);
        std::string l;
        while (std::getline(in, l)) getlineTotal += l.size();
    }
    double getlineRead = ms(Clock::now() - t4);
    std::remove(path.c_str());

    std::printf("100,000 host lines read: %ld view text requests (goal 1000), %8.2f ms; copying them: %8.2f ms; ratio %6.1f\n",
                readRequests, reading, copying, reading / copying);
    std::printf("search hitting line %ld: %ld view text requests (goal 200), %8.2f ms\n", hit ? hit->line(0) : 0,
                searchRequests, searching);
    std::printf("1,000,000 mappings over 100 descriptors: %8.2f ms; over 10,000: %8.2f ms; ratio %6.2f (goal about 1)\n",
                small, large, large / small);
    std::printf("1,000,000-line local file indexed and read: %8.2f ms; std::getline: %8.2f ms; ratio %6.1f\n",
                localRead, getlineRead, localRead / getlineRead);
    // Using the totals also keeps the compiler from dropping the loops that computed them.
    if (total == 0 || floor == 0 || localTotal == 0 || getlineTotal == 0) std::fprintf(stderr, "nothing read\n");
    return 0;
}
