// CLIP: the block to the system clipboard and the clipboard's text back into the document. A
// text that begins with CR LF holds whole elements; any other text is typed in at the cursor,
// its line ends splitting the element, so that whole lines stay whole across a copy and paste.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#if __has_include(<corvel/dialogs.h>)
#include <corvel/dialogs.h>
#include <corvel/text.h>
#define QUL_HAVE_CLIPBOARD 1
#endif

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <vector>

int lexnotavailable(DocView* view, const char* word);

namespace {
// The element's format bits that tell a flowing line from one that ends (flags4).
constexpr uint32_t kBreak = 1u << 3, kFlow = 1u << 4;

// Runs a command handler with a text of its own to parse.
int handle(int (*handler)(DocView*, char*), DocView* view, const std::string& parameters) {
  std::vector<char> work(parameters.begin(), parameters.end());
  work.push_back(0);
  return handler(view, work.data());
}

int mark(DocView* view, const char* parameters) { return handle(qlmark, view, parameters); }

int byteType(const std::string& t, int position) {
  return lexbytetype(t.data(), static_cast<int>(t.size()), position);
}

// Columns first..last (1-based, inclusive) of a text, the last at most its length; a column on
// the second byte of a double-byte character starts at its first, an end on a first byte takes
// the second along.
std::string columnsOf(const std::string& t, int first, int last) {
  const int n = static_cast<int>(t.size());
  if (first < 1) first = 1;
  if (first > 1 && first <= n && byteType(t, first) == 4) --first;
  if (last > n) last = n;
  if (last >= 1 && last < n && byteType(t, last) == 1) ++last;
  if (first > last) return {};
  return t.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// A rectangle's piece: exactly its columns, padded with blanks past the text's end.
std::string rectangleOf(const std::string& t, int first, int last) {
  const int n = static_cast<int>(t.size());
  if (first <= n && byteType(t, first) == 4) ++first, ++last;
  if (last <= n && byteType(t, last) == 1) ++last;
  std::string piece;
  if (first <= n) piece = t.substr(static_cast<size_t>(first - 1), static_cast<size_t>(std::min(last, n) - first + 1));
  piece.resize(static_cast<size_t>(std::max(0, last - first + 1)), ' ');
  return piece;
}

// The view through which the block's elements are judged shown: the view itself when the block
// is in its document, else a view of the block's document.
DocView* blockViewer(DocView* view) {
  Document* d = rp->blockDocument;
  if (!d || d == view->document) return view;
  if (rp->blockView && rp->blockView->document == d) return rp->blockView;
  return d->views ? d->views : view;
}

// The clipboard as the editor sees it: bytes in the workstation code page.
#ifdef QUL_HAVE_CLIPBOARD
// The bytes last put on the clipboard and the text they became there: bytes that the code page
// cannot carry (the double-byte characters' lead bytes among them) come back as they went.
struct Put {
  std::string bytes, text;
};
Put& lastPut() {
  static Put put;
  return put;
}
bool clipboardHasText() { return corvel::IClipboard::hasText(); }
std::string clipboardText() {
  const std::string text = corvel::IClipboard::text();
  if (!lastPut().text.empty() && text == lastPut().text) return lastPut().bytes;
  return corvel::utf8ToCp1252(text);
}
void clipboardPut(const std::string& bytes) {
  Put& put = lastPut();
  put.bytes = bytes;
  put.text = corvel::cp1252ToUtf8(bytes);
  corvel::IClipboard::empty();
  corvel::IClipboard::setText(put.text);
}
void clipboardEmpty() { corvel::IClipboard::empty(); }
#endif
}  // namespace

extern "C" {

// Whether a line end follows the element: not when the next element flows on from it and
// neither of them forces a break.
int lineends(Element* e) {
  Element* n = e ? e->next : nullptr;
  if (!n || !(n->flags4 & kFlow)) return 1;
  return ((n->flags4 | e->flags4) & kBreak) ? 1 : 0;
}

#ifdef QUL_HAVE_CLIPBOARD
int qulclipcopy(DocView* view) {
  const int type = rp->blockType;
  if (type == 0 || !rp->blockFirst || !rp->blockLast) {
    const char* ins[] = {"CLIP"};
    QulShowMsg(view, 198, 1, ins, QUL_MB_OK, nullptr);
    return 2;
  }
  mark(view, "SET CLIP.0");
  const int first = rp->blockFirstColumn;
  const int last = type == 4 ? rp->blockLastColumn - 1 : rp->blockLastColumn;
  DocView* viewer = blockViewer(view);
  Element* const firstElement = rp->blockFirst;
  Element* const lastElement = rp->blockLast;
  const bool single = firstElement == lastElement;
  std::string out = type == 1 || type == 2 ? "\r\n" : "";
  for (Element* e = firstElement; e; e = e->next) {
    const bool isLast = e == lastElement;
    if (isvisible(viewer, e)) {
      const std::string t(lexstrc(e->text), e->text.length);
      const bool lineEnd = lineends(e) != 0;
      const char* crlf = lineEnd && !isLast ? "\r\n" : "";
      switch (type) {
        case 1: out += t + crlf; break;
        case 2: out += rectangleOf(t, first, last) + crlf; break;
        default:
          if (single) {
            out += columnsOf(t, first, last);
          } else if (e == firstElement) {
            if (first <= static_cast<int>(t.size())) out += columnsOf(t, first, static_cast<int>(t.size())) + crlf;
          } else if (isLast) {
            out += columnsOf(t, 1, last);
          } else {
            out += t + crlf;
          }
          break;
      }
    }
    if (isLast) break;
  }
  if (!out.empty()) clipboardPut(out);
  mark(view, "FIND CLIP.0");
  mark(view, "CLEAR CLIP.0");
  return 0;
}

int qulclippaste(DocView* view) {
  if (!clipboardHasText()) {
    QulShowMsg(view, 9, 0, nullptr, QUL_MB_OK, nullptr);
    return 4;
  }
  std::string text = clipboardText();
  if (rp->blockType == 4 && rp->blockView == view &&
      (rp->blockFirst != rp->blockLast || rp->blockFirstColumn != rp->blockLastColumn))
    handle(qlblock, view, "DELETE");
  const bool lineText = text.compare(0, 2, "\r\n") == 0;
  if (lineText) text.erase(0, 2);
  // Lines end at each LF (a CR before it goes with it); a double-byte character stays whole.
  std::vector<std::string> lines;
  std::string line;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    const char c = text[static_cast<size_t>(i)];
    if (byteType(text, i + 1) == 1 && i + 1 < n) {
      line += c;
      line += text[static_cast<size_t>(++i)];
    } else if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(line);

  if (!lineText && lines.size() == 1) {
    handle(qlprimitive, view, "INSERTCHAR \"" + lines[0] + "\"");
    return 0;
  }
  int result = 0;
  if (!lineText) {
    int rc = handle(qlsplitjoin, view, "SPLIT");
    if (rc < 0) return rc;
    mark(view, "SET CLIP.0");
  }
  for (const std::string& l : lines) {
    int rc = handle(qlinser, view, l);
    if (rc < 0) {
      if (!lineText) mark(view, "CLEAR CLIP.0");
      return rc;
    }
    result = std::max(result, rc);
    // An exit run by the insert may have ended the view.
    if (!lexviewalive(view)) return result;
  }
  if (!lineText) {
    handle(qlend, view, "");
    mark(view, "SET CLIP.1");
    result = std::max(result, handle(qlsplitjoin, view, "JOIN"));
    mark(view, "FIND CLIP.0");
    mark(view, "CLEAR CLIP.0");
    result = std::max(result, handle(qlsplitjoin, view, "JOIN"));
    mark(view, "FIND CLIP.1");
    mark(view, "CLEAR CLIP.1");
  }
  if (lexviewalive(view)) block::changePoint(view, view->currentElement, view->cursorPosition);
  return result;
}

int qulclip(DocView* view, const char* parameters) {
  std::string p;
  try {
    p = SkipLeadingBlanks(parameters ? parameters : "");
  } catch (const std::bad_alloc&) {
    return block::fail(view, 321, {"QULCLIP"}, -8);
  }
  while (!p.empty() && p.back() == ' ') p.pop_back();
  for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (p == "COPY") return qulclipcopy(view);
  if (p == "CUT") {
    int rc = qulclipcopy(view);
    if (rc == 0) handle(qlblock, view, "DELETE");
    return rc;
  }
  if (p == "PASTE") return qulclippaste(view);
  if (p == "QUERY") {
    lexmsgn(view, clipboardHasText() ? 300 : 9, 0, nullptr);
    return 0;
  }
  if (p == "EMPTY") {
    clipboardEmpty();
    return 0;
  }
  return block::fail(view, 194, {p, "CLIP"}, 1);
}

int qlclip(DocView* view, char* parameters) { return qulclip(view, parameters); }
#else
// A program built without the window layer has no clipboard to reach.
int qlclip(DocView* view, char*) { return lexnotavailable(view, "CLIP"); }
#endif
}
