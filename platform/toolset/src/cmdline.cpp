#include "toolset/cmdline.h"

#include <fstream>
#include <iterator>
#include <strings.h>

namespace {
bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool isOptionWord(const std::string& w) { return w.size() > 1 && w[0] == '-' && w != "--"; }

// The program's own arguments, from the kernel's copy of the command line.
std::vector<std::string> ownArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}
}  // namespace

CmdLineOption::CmdLineOption(const std::string& name, const std::string& abbreviation, int kind,
                             unsigned long maxLength)
    : name_(name), abbreviation_(abbreviation), kind_(kind), maxLength_(maxLength) {}

std::string CmdLineOption::parm(unsigned long i) const {
  if (i < 1 || i > parms_.size()) return {};
  return parms_[i - 1];
}

std::string CmdLine::quote(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\r\n\"") == std::string::npos) return word;
  std::string q = "\"";
  for (char c : word) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::vector<std::string> CmdLine::split(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
      // Two quotes inside a quoted part stand for one, so that any word can be passed on.
      cur += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inWord) words.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

CmdLine::CmdLine(const char* text, int) {
  words_ = text ? split(text) : ownArguments();
  findHelp();
}

CmdLine::CmdLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) words_.emplace_back(argv[i] ? argv[i] : "");
  findHelp();
}

void CmdLine::findHelp() {
  for (const auto& w : words_) {
    if (w == "--") break;
    if (w == "-?" || equalNoCase(w, "-HELP") || w == "--help") help_ = true;
  }
}

void CmdLine::registerOption(CmdLineOption& option) { options_.push_back(&option); }

void CmdLine::parse() {
  files_.clear();
  invalid_.clear();
  for (auto* o : options_) {
    o->specified_ = false;
    o->parms_.clear();
  }
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string& w = words_[i];
    if (optionsEnded || !isOptionWord(w)) {
      if (!optionsEnded && w == "--") {
        optionsEnded = true;
        continue;
      }
      files_.push_back(w);
      continue;
    }
    if (w == "-?" || equalNoCase(w, "-HELP") || w == "--help") continue;  // help, seen before
    std::string body = w.substr(1);
    std::string value;
    bool hasValue = false;
    if (auto eq = body.find('='); eq != std::string::npos) {
      value = body.substr(eq + 1);
      body.resize(eq);
      hasValue = true;
    }
    CmdLineOption* opt = nullptr;
    for (auto* o : options_) {
      if (equalNoCase(body, o->name_) || (!o->abbreviation_.empty() && equalNoCase(body, o->abbreviation_))) {
        opt = o;
        break;
      }
    }
    if (!opt || (opt->kind_ == CmdLineOption::Switch && hasValue)) {
      invalid_.push_back(w);
      continue;
    }
    std::vector<std::string> parms;
    if (hasValue) parms.push_back(value);
    if (opt->kind_ == CmdLineOption::SeveralWords) {
      while (i + 1 < words_.size() && !isOptionWord(words_[i + 1]) && words_[i + 1] != "--") {
        parms.push_back(words_[++i]);
      }
    } else if (opt->kind_ != CmdLineOption::Switch && !hasValue) {
      if (i + 1 < words_.size() && !isOptionWord(words_[i + 1]) && words_[i + 1] != "--") {
        parms.push_back(words_[++i]);
      }
    }
    bool ok = true;
    for (const auto& p : parms) {
      if (opt->maxLength_ > 0 && p.size() > opt->maxLength_) ok = false;
      if (opt->kind_ == CmdLineOption::OneWordValue &&
          p.find_first_of(" \t") != std::string::npos) {
        ok = false;
      }
    }
    if (!ok) {
      invalid_.push_back(w);
      continue;
    }
    opt->specified_ = true;
    for (auto& p : parms) opt->parms_.push_back(std::move(p));
  }
}

std::string CmdLine::file(unsigned long i) const {
  if (i < 1 || i > files_.size()) return {};
  return files_[i - 1];
}

std::string CmdLine::invalidOptions() const {
  std::string out;
  for (const auto& w : invalid_) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}
