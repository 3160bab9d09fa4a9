#pragma once

// Entry names stay bytes in the core. The window shows them as UTF-8 where the bytes
// are valid UTF-8 and as Windows-1252 otherwise, which is what the old tools wrote.

#include <QString>

#include <string>
#include <string_view>

namespace quiver {

QString DecodeName(std::string_view bytes);
// The bytes for a typed name. An untouched name (one that decodes from original to
// text) gives back original exactly. A new name keeps the code page of the name it
// replaces when it can; otherwise it is UTF-8. Either way DecodeName of the result
// gives text again.
std::string EncodeName(const QString& text, std::string_view original = {});

bool IsValidUtf8(std::string_view bytes);

}  // namespace quiver
