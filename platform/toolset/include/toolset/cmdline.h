#pragma once
// CmdLine and CmdLineOption: the toolset's command-line parser.
//
// Syntax. Words are separated by blanks; in a command-line text a pair of double quotes keeps
// blanks inside one word (the quotes themselves are dropped, "" is an empty word); inside such a
// pair two double quotes stand for one ("a""b" is the word a"b). A word that
// begins with "-" and has more after it is an option word: "-NAME" or "-ABBR", matched without
// regard to case against the registered options' names and abbreviations; "-NAME=value" gives
// the value in the same word. "/" is no option prefix, since it begins every absolute path. The
// word "--" ends the options: every word after it is positional. "-?", "-HELP" and "--help" ask
// for help; that is known as soon as the parser is built, before any option is registered.
//
// Kinds of options (the kind value given to CmdLineOption):
//   1  switch: no parameter;
//   4  one parameter: the value after "=" or the next word, unless that word is an option word;
//  12  several words: the value after "=" and every following word up to the next option word;
//  16  a one-word value: as 4, but a value holding a blank is refused.
// An option given more than once collects the parameters of each occurrence in order. A word
// that names no registered option, a switch given a value, a parameter longer than the option's
// maximum length (0: no maximum) and a one-word value with a blank are invalid options: they
// are listed by invalidOptions() and otherwise ignored. Every other word is a positional word.
#include <string>
#include <vector>

class CmdLineOption {
 public:
  enum Kind { Switch = 1, OneParm = 4, SeveralWords = 12, OneWordValue = 16 };

  CmdLineOption(const std::string& name, const std::string& abbreviation, int kind,
                unsigned long maxLength = 0);

  bool isSpecified() const { return specified_; }
  unsigned long numberOfParms() const { return static_cast<unsigned long>(parms_.size()); }
  // The i-th parameter (1-based); empty when there is none.
  std::string parm(unsigned long i) const;

  const std::string& name() const { return name_; }
  const std::string& abbreviation() const { return abbreviation_; }
  int kind() const { return kind_; }

 private:
  friend class CmdLine;
  std::string name_, abbreviation_;
  int kind_;
  unsigned long maxLength_;
  bool specified_ = false;
  std::vector<std::string> parms_;
};

class CmdLine {
 public:
  // Over a command-line text; a null text means the program's own arguments (argv[1] on).
  explicit CmdLine(const char* text, int reserved = 0);
  // Over an argument vector that is already split into words (argv[0] is the program).
  CmdLine(int argc, const char* const* argv);

  // The option is filled in by parse(); it must outlive the parser's use of it.
  void registerOption(CmdLineOption& option);
  void parse();

  unsigned long numberOfFiles() const { return static_cast<unsigned long>(files_.size()); }
  // The i-th positional word (1-based); empty when there is none.
  std::string file(unsigned long i) const;
  bool isHelpRequested() const { return help_; }
  bool hasInvalidOptions() const { return !invalid_.empty(); }
  // The invalid option words, separated by blanks, for a message insert.
  std::string invalidOptions() const;

  // The words as split, for callers that want them (and for tests).
  const std::vector<std::string>& words() const { return words_; }
  // Splits a command-line text into words by the rules above.
  static std::vector<std::string> split(const std::string& text);
  // The word as a text that split() gives back as that one word: in double quotes (inner
  // quotes doubled) when it is empty or holds a blank, a tab or a quote, else as it is.
  static std::string quote(const std::string& word);

 private:
  void findHelp();

  std::vector<std::string> words_;
  std::vector<CmdLineOption*> options_;
  std::vector<std::string> files_;
  std::vector<std::string> invalid_;
  bool help_ = false;
};
