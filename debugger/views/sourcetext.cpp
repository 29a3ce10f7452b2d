/*
 * Indexes a workstation file by byte offset, length and tab columns per source line, so that a
 * later read needs no rescan. The file must be verified before line() is called. When verify()
 * cannot open the name it starts the path search, which calls verify() again for each directory.
 * The open-file list, the tab width and the last found directory are static and shared by all
 * instances. A stream closed to make room for another file is reopened by line() on demand, with
 * its index still in place.
 */
#include "views/sourcetext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "model/dbg_exception.h"
#include "model/os_defs.h"

// 0 means not read yet; readTabWidth never stores 0.
int SourceText::_xspacesPerTab = 0;
// Ordered by use: the front is closed first, and a file that is read moves to the back.
PointerList<SourceText> SourceText::_xopenFileList;
std::string SourceText::xlastFoundPath;

namespace {
constexpr std::size_t kMostOpen = 5;
// The largest value of the 16-bit record length, which also leaves room for its negative as a
// mark.
constexpr int kLongest = 32767;
}  // namespace

void SourceText::readTabWidth() {
    // atoi gives 0 for an unset or non-numeric value, which falls out of the range and so becomes
    // 8.
    int width = std::atoi(OSDefs::getVarValue("VQDRNTAB").c_str());
    _xspacesPerTab = width >= 1 && width <= 64 ? width : 8;
}

int SourceText::spacesPerTab() {
    if (_xspacesPerTab == 0) readTabWidth();
    return _xspacesPerTab;
}

SourceText::SourceText(const std::string& name, unsigned long firstViewLine, unsigned long lastViewLine,
                       unsigned long fileNumber, bool include, View* view, const SourceLines* lines)
    : MoxFile(name.c_str(), firstViewLine, lastViewLine, fileNumber, include, view, true), xlines(lines) {
    xprefixLength = 8;
    split();
    _xopenFileList.reserve(kMostOpen);
}

// Closing also takes this object off the shared list, which would otherwise keep a dangling
// pointer.
SourceText::~SourceText() { close(); }

void SourceText::split() {
    std::size_t slash = xfullName.rfind('/');
    // Unlike the base constructor, this leaves the path empty for a name without a slash.
    xpath = slash == std::string::npos ? std::string() : xfullName.substr(0, slash + 1);
    xname = slash == std::string::npos ? xfullName : xfullName.substr(slash + 1);
}

bool SourceText::open() {
    // Read-only; a FIFO or a device is never opened as a source file.
    int fd = ::open(xfullName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    // Tested on the open descriptor rather than the name, so the file checked is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor, and fclose releases both.
    xfp = ::fdopen(fd, "rb");
    if (!xfp) {
        ::close(fd);
        return false;
    }
    return true;
}

void SourceText::close() {
    if (!xfp) return;
    std::fclose(xfp);
    xfp = nullptr;
    // A reopened stream starts at offset 0, so the next read must seek instead of trusting the old
    // place.
    xlastReadLine = 0;
    _xopenFileList.erase(std::remove(_xopenFileList.begin(), _xopenFileList.end(), this),
                         _xopenFileList.end());
}

void SourceText::fail(int reason) {
    xstatus = verifyFailed;
    xwhyVerifyFailed = reason;
}

int SourceText::verify() {
    // A failure sticks as well: whoever wants another try must first set the status back to
    // notVerified, as override() and doPathSearch() do.
    if (xstatus != notVerified) return xstatus;
    xwhyVerifyFailed = 0;
    if (_xopenFileList.size() >= kMostOpen) _xopenFileList.front()->close();
    if (!open()) {
        // Both flags stop the recursion here; without xsearching a miss inside the path search
        // would start another search.
        if (xoverriding || xsearching)
            fail(1);
        else
            doPathSearch();
        return xstatus;
    }
    _xopenFileList.push_back(this);
    // The number of records comes from the view, not from the file, so it stays the same when
    // another name is verified; only the contents are filled in again.
    if (xrecDesc.empty()) {
        xlastRecNumber = xlines ? xlines->sourceLineOf(xendViewLine) : 0;
        if (xlastRecNumber == 0) {
            fail(99);
            close();
            return xstatus;
        }
        xrecDesc.assign(xlastRecNumber, Record{});
        xprefixLength = 8;
    }
    const int tab = spacesPerTab();
    xlongestLineLength = 0;
    std::rewind(xfp);
    bool atEnd = false;
    for (std::size_t i = 0; i < xrecDesc.size(); ++i) {
        Record r;
        // Lines the file lacks get a record of length 0, which line() turns into a bare label.
        if (atEnd) {
            xrecDesc[i] = r;
            continue;
        }
        long where = std::ftell(xfp);
        r.offset = where < 0 ? 0 : static_cast<std::uint32_t>(where);
        long count = 0, tabsExpanded = 0;
        bool expanding = true, over = false;
        unsigned long tabColumns = 0;
        int c;
        bool any = false;
        while ((c = std::fgetc(xfp)) != EOF) {
            any = true;
            if (c == '\t' && !over && count < kLongest && expanding) {
                // The display column of the tab. For "ab\tc" with width 8, count is 2, so the
                // column is 2 and the tab takes 6 columns.
                unsigned long column = static_cast<unsigned long>(count - tabsExpanded) + tabColumns;
                unsigned long take = static_cast<unsigned long>(tab) - column % static_cast<unsigned long>(tab);
                // The record holds tab columns in 16 bits. Once they would overflow, this and
                // later tabs of the line count as one character each.
                if (tabColumns + take > 65535) {
                    expanding = false;
                } else {
                    tabColumns += take;
                    ++tabsExpanded;
                }
            }
            // Past 32767 characters the line's length reads -32767.
            if (!over && count < kLongest) ++count;
            else over = true;
            if (c == '\n') break;
        }
        if (c == EOF) {
            if (std::ferror(xfp)) {
                fail(99);
                close();
                return xstatus;
            }
            atEnd = true;
            // Nothing read before the end means there is no such line; a last line without a
            // newline is still recorded.
            if (!any) {
                xrecDesc[i] = Record{};
                continue;
            }
        }
        // The negative length marks a line that was cut, so line() knows the stream does not end
        // up at the next line.
        if (over) count = -kLongest;
        r.length = static_cast<std::int16_t>(count);
        r.tabColumns = static_cast<std::uint16_t>(tabColumns);
        // Each expanded tab is already counted once as a character, hence the subtraction. "ab\tc"
        // with its newline gives 6 - 1 + 5 = 10.
        long width = static_cast<long>(tabColumns) - tabsExpanded + (count < 0 ? -count : count);
        xlongestLineLength = std::max(xlongestLineLength, width);
        xrecDesc[i] = r;
    }
    xlastReadLine = 0;
    ++xlongestLineLength;
    xstatus = verified;
    return xstatus;
}

std::optional<std::string> SourceText::line(const Position* position, long& length, unsigned char& executable) {
    unsigned long v = static_cast<unsigned long>(position->line(0));
    if (xstatus != verified) throw InternalErrorException("File not verified", __FILE__, __LINE__);
    if (v < xstartViewLine || v > xendViewLine) return std::nullopt;
    try {
        executable = xlines->lineExecutable(v) ? 1 : 0;
    } catch (const RangeErrorEcp&) {
        throw InternalErrorException("Range error occurred", __FILE__, __LINE__);
    }
    unsigned long s = xlines->sourceLineOf(v);
    if (s == 0) throw InternalErrorException("Cannot map from viewline to sourceline", __FILE__, __LINE__);
    std::string label(static_cast<std::size_t>(xprefixLength) + 1, ' ');
    std::string number = std::to_string(s);
    if (number.size() <= static_cast<std::size_t>(xprefixLength))
        label.replace(static_cast<std::size_t>(xprefixLength) - number.size(), number.size(), number);
    // Set before the early returns below, so that a bare label also comes with its length.
    length = static_cast<long>(label.size());
    // A line the file lacks (the view expects more lines than it has) is its label alone.
    if (s > xrecDesc.size()) return label;
    const Record& r = xrecDesc[s - 1];
    const std::size_t room = static_cast<std::size_t>(std::abs(static_cast<int>(r.length))) + r.tabColumns;

    if (xfp) {
        if (_xopenFileList.back() != this) {
            _xopenFileList.erase(std::remove(_xopenFileList.begin(), _xopenFileList.end(), this),
                                 _xopenFileList.end());
            _xopenFileList.push_back(this);
        }
    } else {
        // Makes room before reopening, as verify() does, so the list never exceeds its limit.
        if (_xopenFileList.size() >= kMostOpen) _xopenFileList.front()->close();
        if (!open()) return label;
        _xopenFileList.push_back(this);
    }
    if (!(xlastReadLine != 0 && xlastReadLine == s - 1)) {
        if (std::fseek(xfp, static_cast<long>(r.offset), SEEK_SET) != 0) {
            xlastReadLine = 0;
            return label;
        }
    }
    // After a cut line the stream stands in the middle of it, so 0 forces a seek next time.
    xlastReadLine = r.length < 0 ? 0 : s;
    const int tab = spacesPerTab();
    long budget = r.tabColumns;
    std::string text;
    text.reserve(room);
    const int toRead = std::abs(static_cast<int>(r.length));
    for (int i = 0; i < toRead; ++i) {
        int c = std::fgetc(xfp);
        if (c == EOF) break;
        // The text never outgrows the room its record gave it (a file changed since).
        if (text.size() >= room) break;
        // The budget is the tab columns recorded by verify(). When it is used up, a further tab
        // becomes a single blank in the branch below, matching how it was counted.
        if (c == '\t' && budget > 0) {
            std::size_t n = static_cast<std::size_t>(tab) - text.size() % static_cast<std::size_t>(tab);
            n = std::min({n, static_cast<std::size_t>(budget), room - text.size()});
            text.append(n, ' ');
            budget -= static_cast<long>(n);
        } else if (c < 0x20 || c == 0x7F) {
            text.push_back(' ');
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    length = static_cast<long>(label.size() + text.size());
    return label + text;
}

void SourceText::doPathSearch() {
    // Set for the whole search so that verify() reports a miss instead of searching again.
    xsearching = true;
    std::string keptPath = xpath, keptFull = xfullName;
    close();
    std::vector<std::string> dirs;
    // The directory of the last find is tried before the listed ones.
    if (!xlastFoundPath.empty()) dirs.push_back(xlastFoundPath);
    std::string list = OSDefs::getVarValue("VQDRNDEBUGPATH");
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t semi = list.find(';', at);
        if (semi == std::string::npos) semi = list.size();
        // Empty entries are skipped: "a;;b" gives a and b.
        if (semi > at) dirs.push_back(list.substr(at, semi - at));
        at = semi + 1;
    }
    // A name that would lead out of the directory is not joined to one.
    bool joinable = !xname.empty() && xname != "." && xname != ".." && xname.find('/') == std::string::npos;
    bool tried = false;
    for (const std::string& d : dirs) {
        if (!joinable) break;
        tried = true;
        xpath = d.back() == '/' ? d : d + "/";
        xfullName = xpath + xname;
        // Without the reset verify() would return the previous directory's failure at once.
        xstatus = notVerified;
        if (verify() == verified) break;
    }
    // With no directory tried, verify() has set no result, so the failure is recorded here.
    if (!tried) fail(1);
    if (xstatus == verified) {
        xlastFoundPath = xpath;
    } else {
        // A failed search leaves the name as it was, not as the last directory tried.
        xpath = keptPath;
        xfullName = keptFull;
    }
    xsearching = false;
}

void SourceText::override(const char* name) {
    // The order matters: the old stream is closed and the status reset before verify() runs on the
    // new name, and the flag keeps a miss from starting a path search.
    xoverriding = true;
    close();
    xstatus = notVerified;
    xfullName = name ? name : "";
    split();
    verify();
    xoverriding = false;
    if (xstatus == verified) xlastFoundPath = xpath;
}
