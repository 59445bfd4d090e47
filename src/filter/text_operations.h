// The two byte-wise text operations of the selection rule: UpperCase and FindText.
#pragma once

#include "base/text.h"

#include <cstddef>
#include <string_view>

// Upper-cases a-z and the seven accented letters of code page 437 by a fixed table; every
// other byte, and the locale, are left alone.
Text UpperCase(const Text& text);
// 1-based position of the first occurrence of pattern in text, 0 when there is none. An empty
// text gives 0; an empty pattern gives 1 for any non-empty text.
size_t FindText(const Text& text, const Text& pattern);
// FindText over any stretch of bytes, such as many lines of a file at once.
size_t FindTextInBytes(std::string_view bytes, const Text& pattern);
