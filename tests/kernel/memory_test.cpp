#include <cstring>

#include <gtest/gtest.h>

#include "win32.h"

namespace {

TEST(Memory, FixedBlockIsItsOwnPointerAndFreesOnce) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalSize(block), 100u);
  EXPECT_EQ(static_cast<char*>(block)[99], 0);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Memory, FreeingSomethingThatIsNotABlockFails) {
  alignas(16) static char notABlock[64] = {};
  EXPECT_EQ(GlobalFree(notABlock + 16), notABlock + 16);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

// Telling a fixed block from a movable handle reads only the layer's own header: neither a block
// smaller than that header's fields nor one whose text looks like them confuses it.
TEST(Memory, FixedBlocksOfAnySizeAndContentFreeCleanly) {
  HLOCAL tiny = LocalAlloc(LMEM_FIXED, 1);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(LocalFree(tiny), nullptr);

  char lookalike[32] = "CELL";  // a movable handle's magic number, as text
  memset(lookalike + 4, 0x41, sizeof lookalike - 5);
  HLOCAL text = LocalAlloc(LMEM_FIXED, sizeof lookalike);
  ASSERT_NE(text, nullptr);
  memcpy(text, lookalike, sizeof lookalike);
  EXPECT_EQ(GlobalSize(text), sizeof lookalike);
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(Memory, MovableBlockIsReachedThroughLock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 10);
  ASSERT_NE(block, nullptr);
  auto* memory = static_cast<char*>(GlobalLock(block));
  ASSERT_NE(memory, nullptr);
  EXPECT_NE(static_cast<void*>(memory), block);
  strcpy(memory, "text");
  EXPECT_FALSE(GlobalUnlock(block));  // unlocked completely
  HGLOBAL grown = GlobalReAlloc(block, 4000, GMEM_ZEROINIT);
  ASSERT_EQ(grown, block);
  memory = static_cast<char*>(GlobalLock(block));
  EXPECT_STREQ(memory, "text");
  EXPECT_EQ(memory[3999], 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
