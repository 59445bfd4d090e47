// UTF-8 and UTF-16 conversions that the rest of the stand-in shares (file names, directory
// entries), with the same replacement rules as MultiByteToWideChar/WideCharToMultiByte in
// CP_UTF8: a lone surrogate becomes U+FFFD, and so does each maximal invalid UTF-8 subpart.
#pragma once

#include <string>
#include <string_view>

namespace posix {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace posix
