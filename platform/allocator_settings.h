#pragma once
// How the C library's allocator keeps memory that the program freed.

#include <cstddef>

namespace zandrel::platform {

// Free memory at the top of an allocator heap is kept up to this size instead of going back to the
// system at once.
inline constexpr std::size_t kKeptFreeHeapBytes = std::size_t{1} << 20;
// Blocks of at least this size are mapped on their own and unmapped when freed.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{4} << 20;

// Channel refreshes on the pool's workers each allocate and free a document, its tree and its items, of
// about the same sizes, job after job. By default the allocator hands a worker heap's free top back to the
// system once it exceeds 128 KiB (and the next job takes the pages back, one page fault at a time, every
// thread's TLB flushed on each return): kept up to kKeptFreeHeapBytes per heap, the memory is reused
// instead. 1 MiB holds what an ordinary feed's job frees (a document of some tens of KiB with its tree and
// items) while the dozen heaps of a refresh's threads keep about 12 MiB at most (at 2 MiB a refresh of 4,000
// channels peaked 9 MiB higher, no faster). Larger documents give their memory back after their job
// (ChannelUpdateJob). Called once at the start, before the threads; does nothing where the C library has no
// such settings.
void keepFreedMemoryForReuse();

} // namespace zandrel::platform
