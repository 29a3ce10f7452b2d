#pragma once
// Fixtures of the search tests: files in the test's HOME, running programs, reading events.
#include <string>
#include <vector>

namespace searchtest {
std::string home();
// Writes `content` to home()/`name`, making its directories; returns the full path.
std::string writeFile(const std::string& name, const std::string& content);
std::vector<std::string> readLines(const std::string& path);
// Runs a program with an argument vector in `cwd`, returns its standard output; `status` gets
// its exit status.
std::string run(const std::vector<std::string>& argv, const std::string& cwd, int* status = nullptr);
// As run(), but the program cannot read files that its mode bits keep from it, even when the
// tests run as root (which drops the capabilities that read past them); output and status only.
std::string runWithoutReadingEverything(const std::vector<std::string>& argv, const std::string& cwd,
                                        int* status = nullptr);
// As run(), with every regular file the program writes limited to `bytes`: a write past it
// fails as on a full disk.
std::string runWithFileSizeLimit(const std::vector<std::string>& argv, const std::string& cwd,
                                 unsigned long bytes, int* status = nullptr);
// Sets the ".SEQNUM" attribute of a file.
void setSeqNum(const std::string& path, const std::string& value);
}  // namespace searchtest
