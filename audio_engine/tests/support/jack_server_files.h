#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// A JACK server that dies without stopping leaves its files in shared memory: its semaphores and sockets,
// its segments, and its slots in the registry that all of the user's JACK servers share. The registry has
// room for eight servers, and a slot is taken back only by a server of the same name, so after a few crashed
// runs of servers with unique names no server starts at all ("Too many servers already active").
namespace vensara::audio::testing {

// Once the server of this name and process id has ended: removes its semaphores, sockets and segments from
// `folder` and frees its slots in the registry there, and the slots and segments of our tests' servers
// ("vensara…") that died without doing so. Everything of other servers and programs stays, and so does a
// registry whose layout is not the one known here.
void removeJackServerFiles(const std::string& name, pid_t server,
                           const std::filesystem::path& folder = "/dev/shm");

// Before a test starts its server: removes what our tests' servers that died without ending left in
// `folder`, so that their slots are free again.
void removeDeadTestServers(const std::filesystem::path& folder = "/dev/shm");

} // namespace vensara::audio::testing
