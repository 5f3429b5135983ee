#pragma once

// JACK keeps a registry of its servers in shared memory, and a server that dies without stopping keeps its
// slot there; only a server of the same name takes it back. After a few crashed test runs no server starts
// on the machine at all ("Too many servers already active"), and every JACK test would skip.
namespace vensara::audio::testing {

// Removes this user's JACK registry, segments and semaphores from /dev/shm while no JACK server runs on
// the machine (when none runs they are leftovers); does nothing while one runs, nor after its first call in
// a process.
void removeJackLeftovers();

} // namespace vensara::audio::testing
