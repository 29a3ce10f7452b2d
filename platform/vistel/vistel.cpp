// vistel BOOK [TOPIC...]: shows a topic of a help book on standard output. The words after the
// book make the topic's title. Without a topic it lists the book's topics. Exit status 0 when
// the topic was shown, 1 when the book or the topic was not found.
#include "book.h"

#include "platform/system/program_options.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {
const char kUsage[] =
    "usage: vistel BOOK [TOPIC...]\n"
    "Shows the topic of a help book (found along BOOKSHELF and in the toolset's library\n"
    "directory) on standard output; without a topic it lists the book's topics.\n"
    "  --help, --version   this text; the toolset's version\n";
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "vistel", kUsage); rc >= 0)
    return rc;
  if (argc < 2) {
    std::fprintf(stderr, "usage: vistel BOOK [TOPIC]\n");
    return 1;
  }
  const std::string name = argv[1];
  std::string wanted;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) wanted += ' ';
    wanted += argv[i];
  }
  auto path = vistel::findBook(name);
  std::string content;
  if (path) {
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in.bad()) content = all.str();
    if (!in) path.reset();
  }
  if (!path) {
    std::fprintf(stderr, "vistel: the book %s was not found (BOOKSHELF and the toolset's library directory)\n",
                 name.c_str());
    return 1;
  }
  auto topics = vistel::parseBook(content);
  if (wanted.empty()) {
    std::printf("%s\n", name.c_str());
    for (const auto& t : topics) std::printf("  %s\n", t.title.c_str());
    return 0;
  }
  const vistel::Topic* topic = vistel::findTopic(topics, wanted);
  if (!topic) {
    std::fprintf(stderr, "vistel: the book %s has no topic \"%s\"\n", name.c_str(), wanted.c_str());
    return 1;
  }
  std::fwrite(topic->text.data(), 1, topic->text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
