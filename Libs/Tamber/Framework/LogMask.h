#pragma once
// The credentials no log line may hold: tokens, secrets, passwords, sign-on codes and tickets,
// dates of birth, and the part of an e-mail address before "@". Every container the SDK logs
// is masked with these first.
#include "Tamber/Framework/String.h"

namespace tamber {
class Container;
}

namespace tamber::Utility {

// Whether a member of this name holds a credential.
bool isMaskedKey(const char* key);

// An identifier as a log line shows it: its first characters, then "...".
string shownId(const char* id);

// Replaces every credential value in the tree (arrays and nested objects included).
void maskCredentials(Container& container);

} // namespace tamber::Utility
