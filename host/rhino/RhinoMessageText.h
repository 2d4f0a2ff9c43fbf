#pragma once
// Outside text (from a file, a document, another library) put into a one-line message.

#include <string>
#include <string_view>

// `text` as one printable line: a newline as "\n", any other control character as "\u0001",
// a byte that is not part of valid UTF-8 as "\xff"; everything else as it is.
std::string RhinoOneLine(std::string_view text);
