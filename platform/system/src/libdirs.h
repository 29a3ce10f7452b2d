#pragma once
// Where the program's own libraries, plug-ins and message files lie.
#include <string>
#include <string_view>
#include <vector>

namespace platform::system::detail {
// The directory of libvant_system.so, then the program's ../lib/vant or ../lib when it holds
// libvant_system.so, without duplicates.
const std::vector<std::string>& libraryDirs();
// The library directories, then, for one that is an install's <prefix>/lib/vant, the install's
// <prefix>/share/vant, where its message and data files lie.
const std::vector<std::string>& dataDirs();
}

namespace platform::system::detail {
// `dir`/`name` when it exists, else the one entry of `dir` whose name equals `name` without
// regard to ASCII case (the first in byte order when several do); empty when none.
std::string findInDirNoCase(const std::string& dir, const std::string& name);
bool equalsNoCase(std::string_view a, std::string_view b);
}

namespace platform::system::detail {
// $<var>/vant when <var> holds an absolute path, else $HOME/<fallback>/vant (the password
// file's home when HOME is unset, else the user's private directory in $TMPDIR unless
// `tmpFallback` is false); not created. Empty when there is no such directory of the user's.
std::string xdgDir(const char* var, const char* fallback, bool tmpFallback = true);
// Creates the directory and its parents (new ones with mode 0700); true when it exists.
bool makeDirs(const std::string& dir);
}
