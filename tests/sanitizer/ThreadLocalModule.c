/* A library with a thread-local block of its own. Loaded with dlopen, its
   block is allocated per thread by the loader through malloc, at whatever
   address malloc gives. 48 bytes keep the block among the allocator's
   smallest chunks, where a start 16 bytes into a page is common. */
#include <string.h>

static __thread unsigned char block[48];

int framory_keep_in_thread_local(int value)
{
    memset(block, value & 0xff, sizeof block);
    return block[sizeof block - 1];
}
