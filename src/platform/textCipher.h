#pragma once
// The batch key's stored form: hexadecimal digit pairs of a text scrambled with a key. Pure
// functions, apart from the report of an empty key.
#include <QString>

namespace brevix {

// Text of hexadecimal digit pairs to one character per pair ("41" -> "A"); an odd last digit is
// dropped.
QString HexDecode(const QString& text);

// Each character code combined by exclusive or with the key's character codes in turn; applying it
// twice with the same key gives the text back. An empty key is reported under "Encrypt" and gives
// the empty text.
QString Encrypt(const QString& text, const QString& key);

}  // namespace brevix
