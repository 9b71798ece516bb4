// UTF-8, as zt keeps paths and arguments, to and from the UTF-16 of the
// wide Windows functions (system_windows.cpp).
#pragma once

#include <string>

namespace zt::cli {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

}  // namespace zt::cli
