// A 5 x 7 pixel font for the plot's labels: upper-case letters, digits and a few
// signs. Each glyph is seven rows, the top row first, of five bits, the leftmost
// pixel in bit 4. Characters it lacks draw as blanks.
#pragma once

#include <cstdint>

namespace render {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// The rows of the glyph for `c` (lower case maps to upper case), or null.
const uint8_t* glyphRows(char c);

} // namespace render
