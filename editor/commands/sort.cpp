// SORT: reorders the texts of a range of elements by key columns. The elements stay where they
// are, with their classes, marks and prefix data; their texts and font strings move.
#include "commands/block.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

using block::fail;

namespace {

struct Key {
  int first, last;
};

struct Order {
  bool descending = false, numeric = false, ignoreCase = false;
};

// Packed keys are used while they stay small: at most this many bytes an element and in all.
constexpr size_t kPackedMax = 256;
constexpr size_t kPackedBytes = size_t{256} << 20;

size_t packedWidth(const std::vector<Key>& keys, const Order& order) {
  size_t w = 0;
  for (const Key& k : keys) w += 1 + (order.numeric ? 8 : static_cast<size_t>(k.last - k.first + 1));
  return w;
}

int sortFail(DocView* view, int number, int rc) { return fail(view, number, {"SORT"}, rc); }

bool digitsOnly(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The next word of `p` from `at`: a double-quoted text (quotes kept) or a blank-delimited word.
std::string nextWord(const std::string& p, size_t& at) {
  at = p.find_first_not_of(' ', at);
  if (at == std::string::npos) {
    at = p.size();
    return "";
  }
  size_t end;
  if (p[at] == '"') {
    end = p.find('"', at + 1);
    end = end == std::string::npos ? p.size() : end + 1;
  } else {
    end = p.find(' ', at);
    if (end == std::string::npos) end = p.size();
  }
  std::string w = p.substr(at, end - at);
  at = end;
  return w;
}

// Many entries are sorted on a few threads: each makes and sorts a piece of the work array,
// then the pieces are merged pairwise into a second array and back, each merge shared out among
// the threads by where its output splits. Only the work arrays are written there (the texts
// are only read), and the calling thread waits for them. The order is total (the old place
// decides last), so the result is the one sort alone gives.
constexpr size_t kThreadedSortMin = size_t{1} << 15;
constexpr unsigned kSortThreadsMax = 8;

unsigned sortThreads(size_t n) {
  if (n < kThreadedSortMin) return 1;
  return std::clamp(std::thread::hardware_concurrency() / 2, 1u, kSortThreadsMax);
}

// Runs work(t) for each t below `parts`, each on a thread of its own but the first, which runs
// here; parts no thread can be had for run here too. A part that fails (no memory for a
// comparison's key) hands its exception to the caller once every thread has ended: a thread
// left running or an exception leaving one ends the program.
template <typename Work>
void onThreads(unsigned parts, Work work) {
  std::vector<std::exception_ptr> failed(parts);
  auto part = [&](unsigned t) {
    try {
      work(t);
    } catch (...) {
      failed[t] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  unsigned started = 0;  // parts 1 to started have a thread
  try {
    workers.reserve(parts > 0 ? parts - 1 : 0);
    for (unsigned t = 1; t < parts; ++t, ++started) workers.emplace_back(part, t);
  } catch (const std::exception&) {
    // No more threads (or no memory for one) to be had.
  }
  if (parts > 0) part(0);
  for (unsigned t = started + 1; t < parts; ++t) part(t);
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& f : failed)
    if (f) std::rethrow_exception(f);
}

// How many of the first k entries of the merge of a[0, m) and b[0, n) come from a (the merge
// takes a's entry first unless b's is less).
template <typename T, typename Less>
size_t mergeSplit(const T* a, size_t m, const T* b, size_t n, size_t k, Less& less) {
  size_t lo = k > n ? k - n : 0, hi = std::min(k, m);
  while (lo < hi) {
    const size_t i = lo + (hi - lo) / 2;
    if (less(b[k - i - 1], a[i])) hi = i;
    else lo = i + 1;
  }
  return lo;
}

// Sorts v[0, n) after make(t, first, end) has filled each piece [first, end) of it and made()
// has been told, with `spare` room for n more entries; the result is in v or in spare,
// whichever is returned.
template <typename T, typename Make, typename Made, typename Less>
T* sortOnThreads(T* v, T* spare, size_t n, Make make, Made made, Less less) {
  const unsigned threads = sortThreads(n);
  std::vector<size_t> bounds;
  for (unsigned t = 0; t <= threads; ++t) bounds.push_back(n * t / threads);
  onThreads(threads, [&](unsigned t) { make(t, bounds[t], bounds[t + 1]); });
  made();
  onThreads(threads, [&](unsigned t) { std::sort(v + bounds[t], v + bounds[t + 1], less); });
  T* from = v;
  T* to = spare;
  while (bounds.size() > 2) {
    // Pieces 2p and 2p + 1 become piece p (a last odd piece is copied); thread t writes the
    // output entries [n * t / threads, n * (t + 1) / threads) of them all.
    const size_t pieces = bounds.size() - 1;
    onThreads(threads, [&](unsigned t) {
      const size_t c0 = n * t / threads, c1 = n * (t + 1) / threads;
      for (size_t p = 0; p < pieces; p += 2) {
        const size_t lo = bounds[p], mid = bounds[std::min(p + 1, pieces)],
                     hi = bounds[std::min(p + 2, pieces)];
        const size_t s0 = std::max(lo, c0), s1 = std::min(hi, c1);
        if (s0 >= s1) continue;
        const T* a = from + lo;
        const T* b = from + mid;
        const size_t m = mid - lo, k = hi - mid;
        const size_t i0 = mergeSplit(a, m, b, k, s0 - lo, less),
                     i1 = mergeSplit(a, m, b, k, s1 - lo, less);
        std::merge(a + i0, a + i1, b + (s0 - lo - i0), b + (s1 - lo - i1), to + s0, less);
      }
    });
    std::vector<size_t> merged;
    for (size_t p = 0; p < pieces; p += 2) merged.push_back(bounds[p]);
    merged.push_back(n);
    bounds = std::move(merged);
    std::swap(from, to);
  }
  return from;
}

struct Compare {
  std::vector<Key> keys;
  Order order;
  char pad;
  bool mayHoldZero = true;  // false when no text of the range holds a zero byte

  static long number(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // Numbers too large to hold compare as the largest value rather than overflow.
    long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      int digit = s[i] - '0';
      if (v > (std::numeric_limits<long>::max() - digit) / 10) return std::numeric_limits<long>::max();
      v = v * 10 + digit;
    }
    return v;
  }

  int key(std::string_view a, std::string_view b, const Key& k) const {
    int l1 = static_cast<int>(a.size()), l2 = static_cast<int>(b.size());
    int f = k.first, l = k.last;
    if (l1 < f && l2 < f) return 0;
    if (l1 < f) return -1;
    if (l2 < f) return 1;
    if (l1 < l && l2 < l) l = std::max(l1, l2);
    auto at = [&](std::string_view t, int c) -> unsigned char {
      return c <= static_cast<int>(t.size()) ? static_cast<unsigned char>(t[static_cast<size_t>(c - 1)])
                                             : static_cast<unsigned char>(pad);
    };
    if (order.numeric) {
      std::string x, y;
      for (int c = f; c <= l; ++c) {
        x.push_back(static_cast<char>(at(a, c)));
        y.push_back(static_cast<char>(at(b, c)));
      }
      long m = number(x), n = number(y);
      return m < n ? -1 : m > n ? 1 : 0;
    }
    for (int c = f; c <= l; ++c) {
      unsigned char x = at(a, c), y = at(b, c);
      if (order.ignoreCase) {
        x = lexuppertab[x];
        y = lexuppertab[y];
      }
      if (x != y) return x < y ? -1 : 1;
      if (!x) break;  // exact comparison ends at a zero byte
    }
    return 0;
  }

  // Columns `first` to `last` of a text as a key compares them: the pad character past the
  // text's end, folded when case is ignored, and zero from a zero byte on (an exact comparison
  // ends there).
  void keyBytes(std::string_view t, int first, int last, unsigned char* out) const {
    bool ended = false;
    for (int c = first; c <= last; ++c) {
      unsigned char x = c <= static_cast<int>(t.size())
                            ? static_cast<unsigned char>(t[static_cast<size_t>(c - 1)])
                            : static_cast<unsigned char>(pad);
      if (order.ignoreCase) x = lexuppertab[x];
      if (ended) x = 0;
      if (!x) ended = true;
      out[c - first] = x;
    }
  }

  // The keys of a text as bytes that compare with memcmp as the keys compare: per key a byte
  // that is 0 when the text ends before the key, then the key's bytes padded to its end (as
  // numbers: the value in eight bytes, most significant first).
  void pack(std::string_view t, unsigned char* out) const {
    for (const Key& k : keys) {
      int span = order.numeric ? 8 : k.last - k.first + 1;
      bool reaches = static_cast<int>(t.size()) >= k.first;
      *out++ = reaches ? 1 : 0;
      if (!reaches) {
        std::memset(out, 0, static_cast<size_t>(span));
      } else if (order.numeric) {
        std::string s;
        for (int c = k.first; c <= k.last; ++c)
          s.push_back(c <= static_cast<int>(t.size()) ? t[static_cast<size_t>(c - 1)] : pad);
        unsigned long long v = static_cast<unsigned long long>(number(s));
        for (int b = 7; b >= 0; --b) out[7 - b] = static_cast<unsigned char>(v >> (8 * b));
      } else {
        keyBytes(t, k.first, k.last, out);
      }
      out += span;
    }
  }

  // key() without the per-column calls: the columns both texts hold are compared a word at a
  // time, then the longer text's columns against the pad character.
  int exactKey(std::string_view a, std::string_view b, const Key& k) const {
    const size_t l1 = a.size(), l2 = b.size(), f = static_cast<size_t>(k.first);
    size_t l = static_cast<size_t>(k.last);
    if (l1 < f && l2 < f) return 0;
    if (l1 < f) return -1;
    if (l2 < f) return 1;
    if (l1 < l && l2 < l) l = std::max(l1, l2);
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.data()) + f - 1;
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.data()) + f - 1;
    const size_t both = std::min({l1, l2, l}) - f + 1, span = l - f + 1;
    size_t i = 0;
    while (i + 8 <= both) {
      uint64_t u, w;
      std::memcpy(&u, x + i, 8);
      std::memcpy(&w, y + i, 8);
      if (u != w) break;
      i += 8;
    }
    while (i < both && x[i] == y[i]) ++i;
    // Exact comparison ends at a zero byte: one before the first difference makes them equal.
    if (i > 0 && mayHoldZero && std::memchr(x, 0, i)) return 0;
    if (i < both) return x[i] < y[i] ? -1 : 1;
    const unsigned char p = static_cast<unsigned char>(pad);
    const bool firstLonger = l1 > l2;
    const unsigned char* longer = firstLonger ? x : y;
    const size_t held = std::min(firstLonger ? l1 : l2, l) - f + 1;
    for (; i < span; ++i) {
      unsigned char c = i < held ? longer[i] : p;
      if (c != p) return (c < p) == firstLonger ? -1 : 1;
      if (!c) break;
    }
    return 0;
  }

  int operator()(std::string_view a, std::string_view b) const {
    for (const Key& k : keys)
      if (int r = order.numeric || order.ignoreCase ? key(a, b, k) : exactKey(a, b, k))
        return order.descending ? -r : r;
    return 0;
  }

  // The first bytes of what pack() makes of the text, in words most significant byte first: two
  // texts whose prefixes differ compare as their prefixes do, whatever follows.
  static constexpr int kPrefixWords = 4;
  // `plain`: the text holds no zero byte, and the keys compare bytes as they are.
  void prefix(std::string_view t, uint64_t* words, bool plain) const {
    const Key& k = keys.front();
    unsigned char b[8 * kPrefixWords] = {};
    if (static_cast<int>(t.size()) >= k.first) {
      b[0] = 1;
      if (plain) {
        // The key's first bytes as they stand, the pad character after the text's end.
        const size_t span =
            std::min<size_t>(static_cast<size_t>(k.last - k.first + 1), sizeof b - 1);
        const size_t held = std::min(span, t.size() - static_cast<size_t>(k.first - 1));
        std::memcpy(b + 1, t.data() + k.first - 1, held);
        std::memset(b + 1 + held, static_cast<unsigned char>(pad), span - held);
      } else if (order.numeric) {
        unsigned char packed[9];
        Compare first{{k}, order, pad};
        first.pack(t, packed);
        std::memcpy(b, packed, sizeof packed);
      } else {
        keyBytes(t, k.first, std::min(k.last, k.first + 8 * kPrefixWords - 2), b + 1);
      }
    }
    for (int w = 0; w < kPrefixWords; ++w) {
      uint64_t v;
      std::memcpy(&v, b + 8 * w, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      words[w] = v;
    }
  }
};

int sort(DocView* view, const char* parameters) {
  Document* d = view->document;
  number_text_elements(d);
  char pad = d->padCharacter ? d->padCharacter : ' ';
  if (block::readOnly(view)) return fail(view, 147, {"SORT"}, -5);
  std::string p = parameters ? parameters : "";
  size_t at = 0;
  std::string target = nextWord(p, at);
  Element* current = view->currentElement;
  if (current && (current->flags & ELEM_TOP)) current = current->next;
  while (current && lexisshow(current)) current = current->next;
  int32_t textCount = 0;
  for (Element* e = d->bottom; e && !(e->flags & ELEM_TOP); e = e->prev)
    if (!lexisshow(e)) {
      textCount = e->textNumber;
      break;
    }
  Element* first = nullptr;
  Element* last = nullptr;  // inclusive
  int mode = 0;
  if (target.empty() && !(rp->blockType && rp->blockDocument)) {
    first = d->top ? d->top->next : nullptr;
    last = d->bottom;
  } else if (target.empty() || target == "B" || target == "b") {
    if (!rp->blockType || rp->blockDocument != d || (rp->blockType != 1 && rp->blockType != 2))
      return sortFail(view, 567, -6);
    mode = rp->blockType;
    first = rp->blockFirst;
    last = rp->blockLast;
  } else if (digitsOnly(target)) {
    long n = target.size() > 9 ? 0 : std::atol(target.c_str());
    if (n < 1 || n > textCount || !current || n < current->textNumber)
      return sortFail(view, 564, -2);
    first = current;
    for (last = current; last->next && !(last->textNumber == n && !lexisshow(last)); last = last->next) {
    }
  } else if (target[0] == '+' && digitsOnly(target.substr(1))) {
    long n = target.size() > 10 ? 0 : std::atol(target.c_str() + 1);
    if (n < 1 || !current || current->textNumber + n > textCount) return sortFail(view, 564, -2);
    first = last = current;
    for (long i = 0; i < n; ++i) {
      last = last->next;
      while (last && lexisshow(last)) last = last->next;
    }
  } else if (target == "*") {
    first = current;
    last = d->bottom;
  } else if (target[0] == '"' || target[0] == 'M' || target[0] == 'm') {
    if (!current) return sortFail(view, 564, -2);
    Element* savedElement = view->currentElement;
    int savedColumn = view->cursorColumn, savedPosition = view->cursorPosition;
    bool quoted = target[0] == '"';
    std::string text = quoted ? target.substr(1, target.size() >= 2 && target.back() == '"'
                                                      ? target.size() - 2
                                                      : std::string::npos)
                              : target.substr(1);
    std::string command = quoted ? "ASIS " + text : "FIND " + text;
    int rc = lexcall(view, quoted ? "FIND" : "MARK", command.c_str());
    if (!lexviewalive(view)) return -8;
    Element* reached = view->currentElement;
    view->currentElement = savedElement;
    view->cursorColumn = savedColumn;
    view->cursorPosition = savedPosition;
    if (rc != 0) return sortFail(view, quoted ? 566 : 565, 1);
    number_text_elements(d);
    if (!reached || reached->textNumber < current->textNumber) return sortFail(view, 564, -2);
    first = current;
    last = reached;
  } else {
    return sortFail(view, 564, -2);
  }

  Order order;
  std::string o = nextWord(p, at);
  for (char& c : o) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
  if (!o.empty()) {
    if (o == "A" || o == "AN" || o == "AI" || o == "D" || o == "DN" || o == "DI") {
      order.descending = o[0] == 'D';
      order.numeric = o.size() == 2 && o[1] == 'N';
      order.ignoreCase = o.size() == 2 && o[1] == 'I';
    } else {
      return sortFail(view, 570, -2);
    }
  }
  std::vector<std::string> words;
  for (std::string w = nextWord(p, at); !w.empty(); w = nextWord(p, at)) words.push_back(w);
  if (words.size() % 2) return sortFail(view, 563, -2);
  if (words.size() > 200) return sortFail(view, 569, -2);
  std::vector<Key> keys;
  int low = mode == 2 ? rp->blockFirstColumn : 1, high = mode == 2 ? rp->blockLastColumn : LEX_TEXTMAX;
  for (size_t i = 0; i < words.size(); i += 2) {
    if (!digitsOnly(words[i]) || !digitsOnly(words[i + 1]) || words[i].size() > 5 ||
        words[i + 1].size() > 5)
      return sortFail(view, 568, -2);
    int f = std::atoi(words[i].c_str()), l = std::atoi(words[i + 1].c_str());
    if (f < low || f > l || l > high) return sortFail(view, 568, -2);
    keys.push_back({f, l});
  }
  if (keys.empty()) keys.push_back({low, high});

  std::vector<Element*> range;
  range.reserve(static_cast<size_t>(std::max(textCount, 0)));  // as many as the document holds
  for (Element* e = first; e; e = e->next) {
    if (!lexisshow(e) && !(e->flags & ELEM_TOP)) range.push_back(e);
    if (e == last) break;
  }
  if (range.empty()) return 0;
  block::pendingCheckpoint(view);

  const size_t n = range.size();
  std::vector<uint32_t> index(n);
  auto textAt = [&](size_t i) {
    return std::string_view(lexstrc(range[i]->text), range[i]->text.length);
  };
  Compare compare{keys, order, pad};
  size_t width = packedWidth(keys, order);
  if (width <= kPackedMax && n <= kPackedBytes / width) {
    // Each element's keys packed once into bytes that compare as the keys do.
    for (size_t i = 0; i < n; ++i) index[i] = static_cast<uint32_t>(i);
    std::vector<unsigned char> packed(n * width);
    for (size_t i = 0; i < n; ++i) compare.pack(textAt(i), packed.data() + i * width);
    const unsigned char* base = packed.data();
    std::stable_sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) {
      int r = std::memcmp(base + a * width, base + b * width, width);
      return order.descending ? r > 0 : r < 0;
    });
  } else {
    // Wide keys: each element's first key bytes once as a number, the texts compared only when
    // those are equal, and the old order last, so that the order is the stable one.
    struct Entry {
      uint64_t prefix[Compare::kPrefixWords];
      const char* text;
      uint32_t length;
      uint32_t at;
    };
    // The work array and the one the merges take turns with, left as they come: each thread
    // writes (and so maps) its own part.
    std::unique_ptr<Entry[]> work(new Entry[2 * n]);
    const bool bytes = !order.numeric && !order.ignoreCase;
    std::vector<char> zeros(sortThreads(n));  // whether a piece's texts hold a zero byte
    auto make = [&](unsigned t, size_t from, size_t end) {
      bool zero = false;
      for (size_t i = from; i < end; ++i) {
        Entry& e = work[i];
        e.text = lexstrc(range[i]->text);
        e.length = range[i]->text.length;
        e.at = static_cast<uint32_t>(i);
        const bool held = e.length && std::memchr(e.text, 0, e.length);
        zero = zero || held;
        compare.prefix(std::string_view(e.text, e.length), e.prefix, bytes && !held);
      }
      zeros[t] = zero;
    };
    auto less = [&](const Entry& a, const Entry& b) {
      for (int w = 0; w < Compare::kPrefixWords; ++w)
        if (a.prefix[w] != b.prefix[w])
          return order.descending ? a.prefix[w] > b.prefix[w] : a.prefix[w] < b.prefix[w];
      if (int r = compare(std::string_view(a.text, a.length), std::string_view(b.text, b.length)))
        return r < 0;
      return a.at < b.at;
    };
    auto made = [&] {
      compare.mayHoldZero = std::find(zeros.begin(), zeros.end(), 1) != zeros.end();
    };
    const Entry* sorted = sortOnThreads(work.get(), work.get() + n, n, make, made, less);
    for (size_t i = 0; i < n; ++i) index[i] = sorted[i].at;
  }
  // The texts change hands as a whole where they can; otherwise the permutation is applied
  // cycle by cycle: each element takes the text of the one whose index stands at its place,
  // with one text held aside per cycle.
  if (!lexmovetexts(view, range.data(), index.data(), n)) {
    std::vector<bool> done(n);
    for (size_t i = 0; i < n; ++i) {
      if (done[i] || index[i] == i) continue;
      std::string heldText = block::textOf(range[i]);
      std::string heldFonts = block::hasFonts(range[i]) ? block::fontsOf(range[i]) : "";
      size_t j = i;
      for (;;) {
        done[j] = true;
        size_t from = index[j];
        int rc;
        if (from == i) {
          rc = block::replace(view, range[j], heldText, heldFonts);
        } else {
          // The source is written only later in the cycle: its text is read in place.
          Element* src = range[from];
          rc = block::hasFonts(src) ? block::replace(view, range[j], block::textOf(src), block::fontsOf(src))
                                    : block::replace(view, range[j], textAt(from), "");
        }
        if (rc < 0) return rc;
        if (from == i) break;
        j = from;
      }
    }
  }
  view->currentElement = range.front();
  view->cursorColumn = view->cursorPosition = lexstartcolumn(d, range.front());
  lexraise(view, REFRESH_VIEW);
  return 0;
}

}  // namespace

extern "C" int qlsort(DocView* view, char* parameters) {
  return block::guarded(view, "SORT", [&] { return sort(view, parameters); });
}
