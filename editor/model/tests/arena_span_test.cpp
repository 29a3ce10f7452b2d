// The stretches of the text arena that a LOAD packs its lines into: two LOADs at once (two jobs,
// or a job and the window thread) each hold one, and when they end the bytes neither used go
// on being handed out rather than staying mapped for nothing while their documents live.
#include "model/internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr size_t kChunk = size_t{1} << 20;  // the arena's chunk size

TEST(ArenaSpan, TwoLoadsAtOnceLeaveLittleOfTheirChunkUnused) {
  // Start from a chunk of its own: a stretch as large as a chunk is taken and left unused.
  {
    ArenaSpan fresh;
    ASSERT_TRUE(arenaspan(fresh, kChunk));
    arenaspanend(fresh);
  }
  ArenaSpan a, b;
  LexString ta{}, tb{};
  ASSERT_TRUE(spanassign(ta, "first", 5, a));
  ASSERT_TRUE(spanassign(tb, "second", 6, b));
  const char* chunk = ta.data;  // the chunk starts with the first text
  arenaspanend(a);
  arenaspanend(b);

  // The texts made next fill the rest of that chunk.
  const std::string text(1000, 't');
  std::vector<LexString> next(kChunk / (text.size() + 1) + 8);
  size_t inChunk = 0;
  for (LexString& s : next) {
    ASSERT_TRUE(lexstrassignnew(s, text.data(), text.size()));
    if (s.data >= chunk && s.data < chunk + kChunk) ++inChunk;
  }
  // 1047 texts fit the chunk whole; the first LOAD's stretch may stay behind, no more.
  EXPECT_GE(inChunk, 900u);
  for (LexString& s : next) lexstrfree(s);
  lexstrfree(ta);
  lexstrfree(tb);
}
}  // namespace
