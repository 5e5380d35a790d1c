// Text between the pc layer (UTF-8, '/' in paths) and Windows calls (UTF-16).
#pragma once

#include <string>

namespace pc::host {

std::wstring WideText(const std::string& text);
std::string NarrowText(const std::wstring& text);
// '\' turned into '/'.
std::string SlashPath(std::string path);
// What GetLastError's code means, in the system's words, without the line end.
std::string SystemErrorText(unsigned long code);

}  // namespace pc::host
