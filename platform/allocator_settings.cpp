#include "platform/allocator_settings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zandrel::platform {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Setting either value also ends the allocator's own adjustment of the mapping threshold, so both are
    // set.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
#endif
}

} // namespace zandrel::platform
