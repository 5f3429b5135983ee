#pragma once

#include "json.h"

#include <cstddef>
#include <string>
#include <string_view>

// JSON text in and out, failing only with our format errors. Text from outside this process (a package,
// the database, an earlier version's files) is read within bounds that every stored form keeps to. They are
// checked as the text is read, so that hostile text can build neither a tree too deep to copy nor one too
// large for the memory, nor take ages to read.
namespace vensara::json {

// The deepest stored form, a MIDI message of a cue in a package, lies six levels down.
inline constexpr std::size_t kMaxDepth = 32;
// Every value of the stored forms takes nearly ten bytes of text or more, key and separators included (a
// lane or a marker with empty texts is the densest), and every object or list but the few of a package
// and its song some fifty bytes (a lane, a MIDI message, a cue with its list of messages). Text that is
// denser, beyond a few dozen values, is no stored form; refusing it keeps the tree to a small multiple of
// the text, and lists and objects, which cost the most, to a smaller one.
inline constexpr std::size_t kMinBytesPerValue = 8;
inline constexpr std::size_t kMinBytesPerContainer = 32;
// No stored object has more keys than a package may hold audio files, its assets.
inline constexpr std::size_t kMaxKeys = 10000;

// The value of the text. A text beyond the bounds or not JSON at all is a format error that names it by
// `subject`: "<subject> is nested too deeply.", "... holds too many values." or "... is not valid JSON.".
Json parse(std::string_view text, std::string_view subject);

// The compact text of the value, or indented by `indent` spaces a level. A text value that is not valid
// UTF-8 (a name read from a damaged database, say) cannot be written: a format error `kNotUtf8`.
std::string dump(const Json& value, int indent = -1);

inline constexpr std::string_view kNotUtf8 = "A name or text in the song is not valid UTF-8.";

} // namespace vensara::json
