/*
 * Stores messages and their queue as linked lists whose nodes own their contents. A message is
 * copied into the queue and copied out again, so callers never share memory with it. The queue
 * keeps one unbroken run of nodes per file: enqueue relies on that to find its place, and sortRuns
 * reorders nodes only inside a run. Sorting is done once per call, so a message queued later goes
 * to the end of its run.
 */
#include "messages.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

// Declared at global scope in messages.h, so it has to be defined outside the namespaces below.
struct MessageTextNode {
  std::string text;
  MessageTextNode* next = nullptr;
};

struct MessageQueueNode {
  explicit MessageQueueNode(const Message& m) : message(m) {}
  Message message;
  MessageQueueNode* next = nullptr;
  MessageQueueNode* prev = nullptr;
};

namespace qxemsg {
char* copyName(const char* name) {
  if (!name) return nullptr;
  size_t n = std::strlen(name) + 1;
  char* copy = new char[n];
  std::memcpy(copy, name, n);
  return copy;
}
}  // namespace qxemsg

namespace {
using qxemsg::copyName;

// The null test comes first because strcasecmp must not be given a null; a null name equals only
// another null.
bool sameFile(const char* a, const char* b) {
  if (!a || !b) return !a && !b;
  return strcasecmp(a, b) == 0;
}
bool sameSpelling(const char* a, const char* b) {
  if (!a || !b) return !a && !b;
  return std::strcmp(a, b) == 0;
}
}  // namespace

Message::Message(const char* fileName, int line) : fileName_(copyName(fileName)), line_(line) {}

Message::Message(const Message& other) { copyFrom(other); }

Message& Message::operator=(const Message& other) {
  if (this == &other) return *this;
  // Copy first, so that a failing copy leaves the target as it was.
  Message copy(other);
  // After the swaps the local copy holds the old name and lines, and its destructor frees them.
  std::swap(fileName_, copy.fileName_);
  std::swap(line_, copy.line_);
  std::swap(first_, copy.first_);
  return *this;
}

Message::~Message() {
  delete[] fileName_;
  clearLines();
}

// Overwrites the pointers without freeing them, so it may only run on a message that owns nothing
// yet.
void Message::copyFrom(const Message& other) {
  fileName_ = copyName(other.fileName_);
  line_ = other.line_;
  TextNode** tail = &first_;
  for (const TextNode* n = other.first_; n; n = n->next) {
    *tail = new TextNode{n->text, nullptr};
    tail = &(*tail)->next;
  }
}

void Message::clearLines() {
  while (TextNode* n = first_) {
    first_ = n->next;
    delete n;
  }
}

void Message::addTextLine(const std::string& text) {
  TextNode** tail = &first_;
  while (*tail) tail = &(*tail)->next;
  *tail = new TextNode{text, nullptr};
}

// The pointer leads into the node and stays valid until this message is assigned to or destroyed;
// adding lines does not move it.
const std::string* Message::textLine(int n) const {
  const TextNode* node = first_;
  for (int i = 1; node && i < n; ++i) node = node->next;
  return node ? &node->text : nullptr;
}

int Message::textLines() const {
  int n = 0;
  for (const TextNode* node = first_; node; node = node->next) ++n;
  return n;
}

void Message::setFileName(const char* name) {
  // Copied before the old name is freed, since the argument may be this message's own fileName().
  char* copy = copyName(name);
  delete[] fileName_;
  fileName_ = copy;
}

MessageQueue::~MessageQueue() {
  while (Node* n = first_) {
    first_ = n->next;
    delete n;
  }
}

const Message* MessageQueue::firstElement() const { return first_ ? &first_->message : nullptr; }

void MessageQueue::enqueue(const Message& message) {
  Node* node = new Node(message);
  // After the last node of the file's run, else at the end.
  Node* after = nullptr;
  // With a.c and b.c queued, a message for A.C goes between them. The search can stop at the first
  // run found, as a file has no second one.
  for (Node* n = first_; n; n = n->next)
    if (sameFile(n->message.fileName(), message.fileName())) {
      after = n;
      while (after->next && sameFile(after->next->message.fileName(), message.fileName()))
        after = after->next;
      break;
    }
  // In an empty queue last_ is null too, and the new node becomes both ends.
  if (!after) after = last_;
  node->prev = after;
  node->next = after ? after->next : nullptr;
  if (after) after->next = node;
  else first_ = node;
  if (node->next) node->next->prev = node;
  else last_ = node;
}

void MessageQueue::dequeue(Message& message) {
  Node* n = first_;
  if (!n) return;
  // Copied before the node is unlinked, so a copy that throws leaves the queue whole.
  message = n->message;
  first_ = n->next;
  if (first_) first_->prev = nullptr;
  else last_ = nullptr;
  delete n;
}

void MessageQueue::sortRuns() {
  for (Node* start = first_; start;) {
    std::vector<Node*> run;
    Node* end = start;
    while (end && sameFile(end->message.fileName(), start->message.fileName())) {
      run.push_back(end);
      end = end->next;
    }
    // Each spelling's place is where it first appeared.
    std::vector<const char*> spellings;
    auto rank = [&](const Node* n) {
      for (size_t i = 0; i < spellings.size(); ++i)
        if (sameSpelling(spellings[i], n->message.fileName())) return i;
      spellings.push_back(n->message.fileName());
      return spellings.size() - 1;
    };
    std::vector<std::pair<size_t, Node*>> keyed;
    for (Node* n : run) keyed.emplace_back(rank(n), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return a.second->message.line() < b.second->message.line();
    });
    // Read before relinking, which overwrites the prev of the run's nodes.
    Node* before = start->prev;
    for (auto& [k, n] : keyed) {
      n->prev = before;
      if (before) before->next = n;
      else first_ = n;
      before = n;
    }
    // Never null here: a run holds at least its start node, so this is the run's new last node.
    before->next = end;
    if (end) end->prev = before;
    else last_ = before;
    start = end;
  }
}
