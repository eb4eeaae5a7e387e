#pragma once
// Ids kept in encrypted form: a 32-hex-digit id is one AES block (four 32-bit words, each in
// little-endian byte order), encrypted alone under the id key, so it comes back as 32 digits.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class cipherAesCbc;

// Groups of 8 digits from the end become words 3, 2, 1, 0; words without a group are 0,
// leading digits that fill no group are ignored. False (with an assertion) for an invalid id.
bool idToBits(const char* id, bool playerId, uint32_t (&bits)[4]);
// "%08x%08x%08x%08x" of words 0 to 3.
string bitsToText(const uint32_t (&bits)[4]);

// Empty for an invalid id or a cipher that is not 128 bits without padding.
string encryptIdWith(const char* id, cipherAesCbc& cipher, bool playerId);
// With overwrite, a result also replaces the input text.
string decryptIdWith(string& id, cipherAesCbc& cipher, bool overwrite, bool playerId);

namespace Utility {
// Through a cipher made from the id key texts (5 rounds); empty when it cannot be set up.
string encryptID(const char* id, bool playerId);
string decryptID(string& id, bool overwrite, bool playerId);
} // namespace Utility

} // namespace tamber
