#include "Memory.h"

#include <malloc.h>

namespace corvanto::foundation {

void returnFreedMemoryPromptly() {
  // A fixed threshold: glibc would otherwise raise it after the first large block is freed and
  // serve the next ones from the heap, where they fragment it.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void returnFreedMemory() { malloc_trim(0); }

}  // namespace corvanto::foundation
