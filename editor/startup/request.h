#pragma once
// The editor's start-up request: what a start's command line asks for, and the 9280-byte block
// in which a start hands it to the running instance of its name (or to its own event window).
//
// Block layout (little-endian 32-bit words, NUL-terminated single-byte texts):
//   0 commandOffset, 4 solutionOffset, 8 directoryOffset, 12 vantMode, 16 drive (4 bytes),
//   20 the file text ("name" and a blank per file, then the forwarded options), then the
//   command text, the solution text and the directory list (texts ended by an empty one).
// Linux has no drives: the drive field stays empty and the directory list holds the start's
// current directory alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace startup {

inline constexpr std::size_t kRequestSize = 9280;
inline constexpr std::size_t kTextMax = 255;     // an option, the command and the option text
inline constexpr std::size_t kInstanceMax = 32;  // characters kept of an instance name
inline constexpr std::size_t kNameBuffer = 100;  // the lock and block name buffers
inline constexpr std::size_t kFileTextAt = 20;

inline constexpr const char* kLockPrefix = "/SEM32/QUILV2R1/Editor";
inline constexpr const char* kBlockPrefix = "/SHAREMEM/QUILV2R1/";

// What the arguments ask for.
struct Arguments {
  bool vant = false;
  bool help = false;
  bool noInit = false;
  bool noLogo = false;
  bool noRexx = false;
  std::string instance = "Editor";
  std::string lockName = kLockPrefix;
  std::vector<std::string> files;
  std::string options;  // forwarded to QL: " word" each, quoted when it holds a blank
  std::string command;  // " word" each, quoted when it holds a blank
  // Set when an argument, the command or the option text is too long, or the lock name would
  // not fit its buffer: the start is refused rather than cut.
  std::string refused;
};

// Reads argv[1..argc-1] (argv[0] is the program).
Arguments readArguments(int argc, const char* const* argv);

// Fills a block of kRequestSize bytes; false (block untouched past what fits) when the request
// does not fit.
bool fillRequest(const Arguments& args, const std::string& solution,
                 const std::string& directory, unsigned char* block);

// The request as the running instance reads it: every offset checked against the block and
// every text ended within it, since the block comes from another process.
struct Request {
  bool vant = false;
  std::string fileText;
  std::string command;
  std::string solution;
  bool hasSolution = false;  // a solution text came, empty or not
  std::vector<std::string> directories;
};
// False for a block whose offsets or texts do not hold.
bool readRequest(const unsigned char* block, std::size_t size, Request& out);

// The file text split into its file words (quoted names keep their quotes) and the option
// text after them (without its leading blanks).
void splitFileText(const std::string& text, std::vector<std::string>& words,
                   std::string& options);

// The QL parameters of one file word: the name made absolute against `directory`, in double
// quotes when it holds a blank, and the options after one blank.
std::string qlParameters(const std::string& word, const std::string& directory,
                         const std::string& options);

}  // namespace startup
