#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vensara {

// Waveform peaks per audio id: (minimum, maximum) pairs. Shared, so that a repaint can tell the very same
// list.
using WaveformMap = std::map<std::string, std::shared_ptr<const std::vector<float>>, std::less<>>;

} // namespace vensara
