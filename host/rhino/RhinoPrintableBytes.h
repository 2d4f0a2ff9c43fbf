#pragma once
// Bytes of outside input made safe to echo in a one-line message: control bytes (and the
// C1 controls U+0080..U+009F) become "\n", "\r", "\t" or "\xNN", and every byte that is not
// part of a well-formed UTF-8 sequence becomes "\xNN". Printable ASCII and well-formed UTF-8
// stay as they are, backslashes included, so text that is already printable is unchanged
// and quoting twice gives what quoting once gave.

#include <string>
#include <string_view>

std::string RhinoPrintableBytes(std::string_view bytes);
