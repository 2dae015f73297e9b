#pragma once

namespace corvanto::foundation {

// Keeps the C library's allocator from holding on to what the process has freed: large blocks
// (a library's record passes through as text several times) are mapped and unmapped on their
// own, and free memory at the top of a heap goes back to the system past a megabyte. For the
// process entry, before any thread starts.
void returnFreedMemoryPromptly();

}  // namespace corvanto::foundation
