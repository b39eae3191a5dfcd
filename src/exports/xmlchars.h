#pragma once

namespace zks {

/// Whether XML 1.0 allows the character in a document: TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD and the
/// planes above; a surrogate code unit only as half of a pair, which the caller decodes first.
constexpr bool xmlAllows(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace zks
