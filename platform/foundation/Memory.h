#pragma once

namespace corvanto::foundation {

// Keeps the C library's allocator from holding on to what the process has freed: large blocks
// (a library's record passes through as text several times) are mapped and unmapped on their
// own, and free memory at the top of a heap goes back to the system past a megabyte. For the
// process entry, before any thread starts.
void returnFreedMemoryPromptly();

// Gives the free pages of every heap back to the system, the threads' heaps too, which keep what
// their large blocks left between the ones still in use. For a moment of calm after large work.
void returnFreedMemory();

}  // namespace corvanto::foundation
