#pragma once
// Shared blocks: memory that processes of one user share, unnamed (handed to another process by
// its handle and the creator's process id) or named. Each block begins with an 8-byte header,
// a 32-bit handle and the 32-bit process id of its creator, in the machine's byte order; the
// functions hand out and take back a pointer to the data after it, never to the header.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::system {

// Creates an unnamed block of `size` data bytes (zero-filled); nullptr when that fails.
void* createSharedBlock(std::size_t size);
// Creates a named block; when one of that name exists and its creator lives, opens that one
// instead (and sets *existed). A block left by a creator that died is replaced.
void* createNamedSharedBlock(std::string_view name, std::size_t size, bool* existed = nullptr);
// Opens an existing named block; nullptr when there is none (or its creator has died).
void* openSharedBlock(std::string_view name);
// Maps the unnamed block that process `pid` created with this handle; nullptr when there is
// none (for instance because the creator freed it).
void* mapSharedBlockFrom(std::uint32_t handle, std::uint32_t pid);
// Unmaps; the creator also removes the block's name, so that no one else can map it after.
// Nothing for nullptr.
void freeSharedBlock(void* data);
// Nothing to do before a hand-over (the receiver maps the block by handle); always true.
bool giveSharedBlock(void* data, std::uint32_t pid);

std::uint32_t sharedBlockHandle(const void* data);
std::uint32_t sharedBlockCreator(const void* data);
// The number of data bytes; 0 for a pointer that is no block of this process.
std::size_t sharedBlockSize(const void* data);

}  // namespace platform::system
