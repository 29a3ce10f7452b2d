#pragma once
// What both parser fuzz targets share: an editor with one document, the parsers' files in a
// directory of the target's own, and an input read as the document's lines followed by edits
// that the live parse then sees, as keystrokes would give them.
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"
#include "commands/fuzz/editor_alone.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace parserfuzz {

// The fuzzed document's view, with `files` (name, content) on the editor path, in the
// target's own directory.
inline DocView* view(const std::vector<std::pair<std::string, std::string>>& files) {
  static bool started = [&] {
    std::string start;
    const std::string dir = fuzzing::startEditorAlone("parserfuzz", &start);
    for (const auto& f : files) std::ofstream(dir + "/" + f.first) << f.second;
    return true;
  }();
  static DocView* v = nullptr;
  return started ? fuzzing::liveView(v) : nullptr;
}

// One edit after the first parse: which element, what is done, the text it writes.
struct Edit {
  int element;
  int kind;  // 0 replace the text, 1 insert after, 2 delete
  std::string text;
};

// The input: the first byte chooses the parser's options, then the document's lines up to a
// byte 0x01, then edits of three parts each (element byte, kind byte, text up to the next 0x01).
struct Input {
  uint8_t options = 0;
  std::vector<std::string> lines;
  std::vector<Edit> edits;
};

inline Input read(const uint8_t* data, size_t size) {
  Input in;
  if (size == 0) return in;
  in.options = data[0];
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t cut = rest.find('\x01');
  std::string body = rest.substr(0, cut);
  size_t start = 0;
  while (start <= body.size() && in.lines.size() < 60) {
    size_t nl = body.find('\n', start);
    if (nl == std::string::npos) nl = body.size();
    std::string line = body.substr(start, nl - start);
    for (char& c : line)
      if (c == 0) c = ' ';
    in.lines.push_back(line);
    start = nl + 1;
  }
  while (cut != std::string::npos && in.edits.size() < 20) {
    size_t from = cut + 1;
    if (from + 2 > rest.size()) break;
    cut = rest.find('\x01', from + 2);
    std::string text = rest.substr(from + 2, cut == std::string::npos ? std::string::npos
                                                                       : cut - from - 2);
    for (char& c : text)
      if (c == 0 || c == '\n') c = ' ';
    in.edits.push_back({static_cast<uint8_t>(rest[from]), static_cast<uint8_t>(rest[from + 1]) % 3,
                        text});
  }
  return in;
}

// The document of the input's lines, parsed live by `parser` from now on.
inline void fill(DocView* v, const Input& in, const char* parser) {
  Document* d = v->document;
  while (d->top->next) lexscra(v, d->top->next, 0);
  lexfreeparsequeue(d);
  Element* after = d->top;
  for (const std::string& t : in.lines) {
    if (lexinsert(t.c_str(), v, after) < 0) break;
    after = after->next;
  }
  lexstrset(&d->parserName, parser);
  d->docOptions |= DOC_AUTOPARSE;
  v->currentElement = d->top->next ? d->top->next : d->top;
  v->cursorColumn = v->cursorPosition = 1;
}

// Each edit, then the live parse of what it queued.
inline void edit(DocView* v, const Input& in) {
  Document* d = v->document;
  for (const Edit& e : in.edits) {
    Element* target = d->top->next;
    for (int i = 0; target && i < e.element % 64 && target->next; ++i) target = target->next;
    if (!target) {
      lexinsert(e.text.c_str(), v, d->top);
    } else if (e.kind == 0) {
      lexputtext(e.text.c_str(), v, target, 0, 1);
    } else if (e.kind == 1) {
      lexinsert(e.text.c_str(), v, target);
      target = target->next;
    } else {
      Element* next = target->next ? target->next : target->prev;
      lexscra(v, target, 0);
      target = next;
    }
    v->currentElement = target && lexviewalive(v) ? target : d->top;
    v->cursorColumn = v->cursorPosition = 1;
    lextrig("", v, nullptr);
    if (!lexviewalive(v)) return;
  }
}

}  // namespace parserfuzz
