#pragma once
// Compiler messages on their way from a compile output to the sources: `Message` is one
// message with its file, line and text lines; `MessageQueue` keeps the messages of one file
// together in the order they arrived.
#include <string>

namespace qxemsg {
// A copy of `name` on the heap (freed with delete[]); null for null.
char* copyName(const char* name);
}  // namespace qxemsg

struct MessageTextNode;
struct MessageQueueNode;

class Message {
 public:
  Message(const char* fileName = nullptr, int line = 0);
  Message(const Message& other);
  Message& operator=(const Message& other);
  ~Message();

  void addTextLine(const std::string& text);
  // The n-th text line counted from 1 (below 1: the first); none past the end.
  const std::string* textLine(int n) const;
  int textLines() const;
  void setFileName(const char* name);
  const char* fileName() const { return fileName_; }
  int line() const { return line_; }

 private:
  using TextNode = MessageTextNode;
  void clearLines();
  void copyFrom(const Message& other);

  char* fileName_ = nullptr;
  int line_ = 0;
  TextNode* first_ = nullptr;
};

class MessageQueue {
 public:
  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  ~MessageQueue();

  // Queues a copy after the last message of the same file (names compared without regard to
  // case, two unnamed ones alike), else at the end.
  void enqueue(const Message& message);
  // Moves the first message into `message`; an empty queue leaves it alone.
  void dequeue(Message& message);
  bool isEmpty() const { return first_ == nullptr; }
  const Message* firstElement() const;
  // Orders each run of one file's messages: names spelled alike first come together in the
  // order they first appeared, then each name's messages by line, equal lines as they came.
  void sortRuns();

 private:
  using Node = MessageQueueNode;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};
