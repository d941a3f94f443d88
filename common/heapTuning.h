#pragma once

// How the process's heap grows and shrinks. By default the heap of the main
// (UI) thread grows 128 KiB at a time and hands memory at its top back to the
// system as soon as 128 KiB lie free there: a history streaming a million
// rows into the UI thread's indexes makes it grow dozens of times, and every
// growth is a system call that waits behind the workers' memory maps, for
// milliseconds on a busy machine.

namespace vantor {

/**
 * Lets the heap grow in large steps and keep what it has grown to: only
 * address space is taken ahead, pages are still mapped as they are written.
 * Called once, first thing in main, before any thread starts.
 */
void tuneProcessHeap();

/**
 * Until returnFreedHeap: what is freed goes back to the system at once, from
 * every thread's heap a freed block belongs to, instead of staying at the top
 * of that heap for its next growth (the tuning keeps up to 128 MiB there, and
 * the allocator trims a worker's heap only as blocks of it are freed). Call
 * it before freeing a large store for good (a repository closed), not one
 * that its successor refills. Any thread; nothing without the tuning.
 */
void beginReturningFreedHeap();

/**
 * Hands the free memory of every heap back to the system and restores the
 * tuning. Takes milliseconds on a large heap; any thread.
 */
void returnFreedHeap();

} // namespace vantor
