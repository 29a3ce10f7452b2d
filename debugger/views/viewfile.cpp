/*
 * Turns the host's text descriptors and file names into tables that map view lines to source lines
 * and back. The build step checks the record sizes, lays the descriptors out as consecutive blocks
 * of view lines, numbers the files, then groups the blocks by file and indexes both orders. View
 * lines are looked up over all blocks, source lines within the group of one file, and both
 * searches are narrowed by a StartIndex. The groups point into xblocks, so that vector must not
 * change once they are filled. The file objects are made in a separate, later step by createFiles.
 */
#include "views/viewfile.h"

#include <cstdlib>
#include <cstring>

#include "model/dbg_exception.h"
#include "views/sourcetext.h"
#include "views/view.h"
#include "views/viewlineinfo.h"
#include "views/viewtext.h"

namespace {
[[noreturn]] void bad(const char* condition, long line) {
    throw InternalErrorException(condition, "viewfile.cpp", line);
}
}  // namespace

// The names that are kept are copied into strings, so both records can be freed after the build.
// The catch is needed because the destructor does not run for an object whose constructor throws,
// and the records would leak.
ViewFile::ViewFile(const ViewLineInfo& lines, TE_TEXT_DESCRIPTOR_T* descriptors, TE_FILE_NAME_T* names) {
    try {
        build(lines, descriptors, names);
    } catch (...) {
        std::free(descriptors);
        std::free(names);
        throw;
    }
    std::free(descriptors);
    std::free(names);
}

void ViewFile::build(const ViewLineInfo& lines, TE_TEXT_DESCRIPTOR_T* d, TE_FILE_NAME_T* f) {
    // Either record missing leaves just a closing block with view start 0 and file number 0.
    // findViewBlock then returns it for any line, and the maps answer 0 or null.
    if (!d || !f) {
        xblocks.push_back(Block{});
        xfileBlockStart.push_back(0);
        return;
    }
    const std::int64_t descriptors = d->Header.EntryCount;
    const std::int64_t entries = f->Header.EntryCount;
    // The sums are done in 64 bits and before any entry is read: 3 descriptors need 12 + 36 = 48
    // bytes returned.
    if (descriptors < 0 || 12 + 12 * descriptors > d->Header.BytesReturned) bad("descriptors within the record", __LINE__);
    if (entries < 0 || 12 + 32 * entries > f->Header.BytesReturned) bad("file entries within the record", __LINE__);
    const std::int64_t buffer = f->Header.BytesReturned - 12 - 32 * entries;
    for (std::int64_t i = 0; i < entries; ++i) {
        const TE_FILE_NAME_ENTRY_T& e = f->entries()[i];
        if (e.FileNameOffset < 0 || e.FileNameLength < 0 ||
            static_cast<std::int64_t>(e.FileNameOffset) + e.FileNameLength > buffer)
            bad("file name within the name buffer", __LINE__);
    }

    struct Record {
        unsigned long first = 0, last = 0;
        bool seen = false, executable = false;
        unsigned long fileNumber = 0, blocks = 0;
    };
    std::vector<Record> records(static_cast<std::size_t>(entries));
    std::vector<std::size_t> indexOf;  // the file index of each block
    std::int64_t nextUnused = entries;
    unsigned long v = 1;
    for (std::int64_t i = 0; i < descriptors; ++i) {
        const TE_TEXT_DESCRIPTOR_ENTRY_T& e = d->entries()[i];
        std::int64_t index = e.FileNameIndex;
        if (e.NumberOfLines < 0 || e.LineNumber < 0) bad("descriptor values", __LINE__);
        if (index == -1) {
            // Text of no named file: an index of its own past the file entries.
            index = nextUnused++;
            records.resize(static_cast<std::size_t>(index) + 1);
        } else if (index < 0 || index >= entries) {
            bad("descriptor file index within the file entries", __LINE__);
        }
        // Taken only after the resize above, which can move the records and would leave an earlier
        // reference dangling.
        Record& r = records[static_cast<std::size_t>(index)];
        xblocks.push_back(Block{static_cast<unsigned long>(index), v, static_cast<unsigned long>(e.LineNumber)});
        indexOf.push_back(static_cast<std::size_t>(index));
        if (!r.seen) {
            r.first = v;
            r.seen = true;
        }
        // RangeExecutable raises RangeErrorEcp for lines outside the line table, so the
        // descriptors cannot cover more lines than that table has.
        if (lines.RangeExecutable(static_cast<long>(v), e.NumberOfLines)) r.executable = true;
        ++r.blocks;
        v += static_cast<unsigned long>(e.NumberOfLines);
        // The first line stays at the file's first block while the last follows its latest, so the
        // range can span lines of other files: main 1-10, include 11-15 and main 16-20 give main
        // the range 1 to 20.
        r.last = v - 1;
    }
    // The closing block starts one past the last view line. It gives the last real block its
    // length and stands for no file.
    xblocks.push_back(Block{0, v, 0});

    unsigned long n = 1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        // Skipped records keep file number 0, so the numbers run without gaps over the files that
        // are kept.
        if (i != 0 && !r.executable) continue;
        r.fileNumber = n;
        auto file = std::make_unique<ViewFileEntry>();
        file->number = n;
        file->firstViewLine = r.first;
        file->lastViewLine = r.last;
        file->include = i != 0;
        if (i < static_cast<std::size_t>(entries)) {
            const TE_FILE_NAME_ENTRY_T& e = f->entries()[i];
            file->local = std::memcmp(e.FileFormat, "RTVF0200", TE_FORMAT_LEN) == 0;
            if (file->local) {
                std::string name(f->buffer() + e.FileNameOffset, static_cast<std::size_t>(e.FileNameLength));
                file->name = name.substr(0, name.find(' '));
            }
        }
        xfiles.push_back(std::move(file));
        ++n;
    }
    // The blocks of each file, grouped in file-number order.
    xfileBlockStart.assign(xfiles.size() + 1, 0);
    // Counts are stored at the file number and then summed into group bounds: files with 2 and 1
    // blocks give 0, 2, 1 and then 0, 2, 3, so file 2 owns slot 2 alone.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].fileNumber) xfileBlockStart[records[i].fileNumber] = records[i].blocks;
    for (std::size_t k = 1; k < xfileBlockStart.size(); ++k) xfileBlockStart[k] += xfileBlockStart[k - 1];
    xfileBlocks.assign(xfileBlockStart.back(), nullptr);
    std::vector<unsigned long> next(xfileBlockStart.begin(), xfileBlockStart.end() - 1);
    // Walking the blocks in view order keeps that order inside each group. The record index held
    // in fileNumber is replaced here by the file number, or by 0 for a record without a file.
    for (std::size_t b = 0; b + 1 < xblocks.size(); ++b) {
        unsigned long number = records[indexOf[b]].fileNumber;
        xblocks[b].fileNumber = number;
        if (number) xfileBlocks[next[number - 1]++] = &xblocks[b];
    }
    xviewIndex.build(xblocks.size() - 1, [this](std::size_t i) { return xblocks[i].viewStart; });
    xfileIndex.resize(xfiles.size());
    for (std::size_t k = 0; k < xfiles.size(); ++k) {
        const Block* const* group = xfileBlocks.data() + xfileBlockStart[k];
        xfileIndex[k].build(xfileBlockStart[k + 1] - xfileBlockStart[k],
                            [group](std::size_t i) { return group[i]->sourceStart; });
    }
}

// For starts 1, 11 and 41 the span is 40 and the shift ends at 4, so three buckets of 16 lines
// begin at 1, 17 and 33, and first becomes 0, 1, 1. The shift stops once span >> shift is below n,
// so there are never more buckets than starts.
template <class Start>
void ViewFile::StartIndex::build(std::size_t n, Start start) {
    first.clear();
    sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) sorted = start(i - 1) <= start(i);
    if (!sorted || n == 0) return;
    base = start(0);
    const unsigned long span = start(n - 1) - base;
    shift = 0;
    while ((span >> shift) >= n) ++shift;
    const std::size_t buckets = (span >> shift) + 1;
    first.resize(buckets);
    std::size_t i = 0;
    for (std::size_t k = 0; k < buckets; ++k) {
        const unsigned long line = base + (static_cast<unsigned long>(k) << shift);
        while (i + 1 < n && start(i + 1) <= line) ++i;
        first[k] = static_cast<std::uint32_t>(i);
    }
}

template <class Start>
std::size_t ViewFile::StartIndex::find(unsigned long line, std::size_t lo, std::size_t hi, Start start) const {
    if (sorted && !first.empty() && line >= base) {
        // Within the bucket of the line: from the start holding its first line to the one
        // holding the next bucket's first line.
        const std::size_t k = (line - base) >> shift;
        if (k >= first.size()) return hi - 1;
        hi = (k + 1 < first.size() ? first[k + 1] : hi - 1) + 1;
        lo = first[k];
    }
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (start(mid) <= line) lo = mid;
        else hi = mid;
    }
    return lo;
}

ViewFileEntry* ViewFile::findFile(unsigned long number) const {
    if (number == 0 || number > xfiles.size()) return nullptr;
    return xfiles[number - 1].get();
}

const ViewFile::Block& ViewFile::findViewBlock(unsigned long viewLine) const {
    const Block& closing = xblocks.back();
    if (viewLine == 0 || viewLine >= closing.viewStart) return closing;
    // The last block with viewStart <= viewLine.
    return xblocks[xviewIndex.find(viewLine, 0, xblocks.size() - 1,
                                   [this](std::size_t i) { return xblocks[i].viewStart; })];
}

ViewFileEntry* ViewFile::mapViewLineToFile(unsigned long viewLine) const {
    return findFile(findViewBlock(viewLine).fileNumber);
}

unsigned long ViewFile::mapViewLineToSourceLine(unsigned long viewLine) const {
    const Block& b = findViewBlock(viewLine);
    return b.fileNumber ? viewLine + b.sourceStart - b.viewStart : 0;
}

unsigned long ViewFile::mapSourceLineToViewLine(unsigned long fileNumber, unsigned long sourceLine) const {
    if (fileNumber == 0 || fileNumber > xfiles.size() || sourceLine == 0) return 0;
    std::size_t lo = xfileBlockStart[fileNumber - 1], hi = xfileBlockStart[fileNumber];
    // The group is empty when index 0 got its file without any descriptor naming it.
    if (lo == hi) return 0;
    const Block* last = xfileBlocks[hi - 1];
    if (sourceLine >= last->sourceStart + length(last)) return 0;
    // The last block of the group whose source start is at most the line.
    const Block* const* group = xfileBlocks.data() + lo;
    const Block* b = group[xfileIndex[fileNumber - 1].find(sourceLine, 0, hi - lo, [group](std::size_t i) {
        return group[i]->sourceStart;
    })];
    // The search returns the first block even when it starts after the line, so that case is ruled
    // out here.
    if (sourceLine < b->sourceStart) return 0;
    return b->viewStart + sourceLine - b->sourceStart;
}

ViewFile::~ViewFile() = default;

void ViewFile::createFiles(View* view) {
    // A second call changes nothing. One object is made per file entry in number order, which lets
    // fileObject index by number - 1.
    if (!xobjects.empty()) return;
    for (const auto& e : xfiles) {
        if (e->local) {
            // The cast gives null when the view does not implement SourceLines.
            auto* lines = dynamic_cast<const SourceLines*>(view);
            xobjects.push_back(std::make_unique<SourceText>(e->name, e->firstViewLine, e->lastViewLine,
                                                            e->number, e->include, view, lines));
        } else {
            xobjects.push_back(std::make_unique<ViewText>(e->firstViewLine, e->lastViewLine, e->number, view));
        }
    }
}

MoxFile* ViewFile::fileObject(unsigned long number) const {
    if (number == 0 || number > xobjects.size()) return nullptr;
    return xobjects[number - 1].get();
}
