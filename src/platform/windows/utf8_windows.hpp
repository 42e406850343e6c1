// Host paths and messages on Windows are held as UTF-8 and given to the W calls as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace veltra::platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace veltra::platform
