// Built into a copy of the engine library: as the library loads, it chooses the one back end that the tests
// run it on, through the engine's own choice of back ends.
#include "backend.h"

namespace {

[[maybe_unused]] const bool chosen = [] {
    const ma_backend backend = VENSARA_TEST_BACKEND;
    vensara::audio::chooseBackends(&backend, 1, nullptr);
    return true;
}();

} // namespace
