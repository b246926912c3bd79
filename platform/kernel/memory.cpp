// Global and local memory blocks. Every handle has a header of the layer's just before it that
// says what it is, so a handle that is not a live block is refused instead of corrupting the
// heap, and telling the kinds apart never reads the caller's bytes. A fixed block's handle is its
// memory; a movable block's handle is a separate cell that points to the memory.
#include <cstdlib>
#include <cstring>

#include "kernel_internal.h"

namespace {

constexpr uint32_t kBlockMagic = 0x4d4c4254;  // live block
constexpr uint32_t kCellMagic = 0x4c4c4543;   // live movable handle's cell
constexpr uint32_t kDeadMagic = 0xdeadb10c;

struct alignas(16) BlockHeader {
  uint32_t magic;
  uint32_t flags;
  size_t size;
};

struct MovableCell {
  uint32_t lockCount;
  BlockHeader* block;
};

BlockHeader* HeaderOf(void* memory) { return static_cast<BlockHeader*>(memory) - 1; }
void* MemoryOf(BlockHeader* header) { return header + 1; }

BlockHeader* NewBlock(UINT flags, SIZE_T bytes) {
  auto* header = static_cast<BlockHeader*>(
      (flags & GMEM_ZEROINIT) ? calloc(1, sizeof(BlockHeader) + bytes) : malloc(sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  header->magic = kBlockMagic;
  header->flags = flags;
  header->size = bytes;
  return header;
}

BlockHeader* HeaderWithMagic(HGLOBAL handle, uint32_t magic) {
  auto address = reinterpret_cast<uintptr_t>(handle);
  if (address < 4096 || (address & 15) != 0) return nullptr;
  BlockHeader* header = HeaderOf(handle);
  return header->magic == magic ? header : nullptr;
}

MovableCell* CellOf(HGLOBAL handle) {
  return HeaderWithMagic(handle, kCellMagic) ? static_cast<MovableCell*>(handle) : nullptr;
}

BlockHeader* FixedBlockOf(HGLOBAL handle) {
  BlockHeader* header = HeaderWithMagic(handle, kBlockMagic);
  return header && !(header->flags & GMEM_MOVEABLE) ? header : nullptr;
}

HGLOBAL Invalid(HGLOBAL handle) {
  SetLastError(ERROR_INVALID_HANDLE);
  return handle;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  BlockHeader* header = NewBlock(flags, bytes);
  if (!header) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!(flags & GMEM_MOVEABLE)) return MemoryOf(header);
  auto* cellHeader = static_cast<BlockHeader*>(malloc(sizeof(BlockHeader) + sizeof(MovableCell)));
  if (!cellHeader) {
    free(header);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *cellHeader = {kCellMagic, flags, sizeof(MovableCell)};
  auto* cell = static_cast<MovableCell*>(MemoryOf(cellHeader));
  *cell = {0, header};
  return cell;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (MovableCell* cell = CellOf(memory)) {
    cell->block->magic = kDeadMagic;
    free(cell->block);
    HeaderOf(cell)->magic = kDeadMagic;
    free(HeaderOf(cell));
    return nullptr;
  }
  if (BlockHeader* header = FixedBlockOf(memory)) {
    header->magic = kDeadMagic;
    free(header);
    return nullptr;
  }
  return Invalid(memory);
}

LPVOID GlobalLock(HGLOBAL memory) {
  if (MovableCell* cell = CellOf(memory)) {
    ++cell->lockCount;
    return MemoryOf(cell->block);
  }
  if (FixedBlockOf(memory)) return memory;
  Invalid(memory);
  return nullptr;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  if (MovableCell* cell = CellOf(memory)) {
    if (cell->lockCount > 0) --cell->lockCount;
    SetLastError(NO_ERROR);
    return cell->lockCount > 0 ? TRUE : FALSE;
  }
  SetLastError(FixedBlockOf(memory) ? NO_ERROR : ERROR_INVALID_HANDLE);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  if (MovableCell* cell = CellOf(memory)) return cell->block->size;
  if (BlockHeader* header = FixedBlockOf(memory)) return header->size;
  Invalid(memory);
  return 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  MovableCell* cell = CellOf(memory);
  BlockHeader* header = cell ? cell->block : FixedBlockOf(memory);
  if (!header) return Invalid(nullptr);
  // A locked fixed block may not move unless the caller allows it, as documented.
  if (!cell && !(flags & GMEM_MOVEABLE) && bytes > header->size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t oldSize = header->size;
  auto* grown = static_cast<BlockHeader*>(realloc(header, sizeof(BlockHeader) + bytes));
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  grown->size = bytes;
  if ((flags & GMEM_ZEROINIT) && bytes > oldSize) memset(static_cast<char*>(MemoryOf(grown)) + oldSize, 0, bytes - oldSize);
  if (cell) {
    cell->block = grown;
    return cell;
  }
  return MemoryOf(grown);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags & ~GMEM_MOVEABLE, bytes); }

HLOCAL LocalFree(HLOCAL memory) { return memory ? GlobalFree(memory) : nullptr; }
