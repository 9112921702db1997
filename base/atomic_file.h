// Writes a local file so that a failure never leaves a partial or truncated
// file where the user asked for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dotlink {

// Writes `size` bytes to a new temporary file beside `target`, checks every
// write and the close, then renames it over `target`. On any failure the
// temporary file is removed, `target` is left as it was, and false returned.
bool WriteFileAtomically(const std::string& target, const std::uint8_t* data, std::size_t size);

}  // namespace dotlink
