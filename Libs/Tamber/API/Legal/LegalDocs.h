#pragma once
// Stand-in: the two readers of a sign-on answer that the legal API will own. The rest of the
// legal records come with that API.
#include <cstdint>

namespace tamber {

class Container;

namespace Legal {

// The documents of "legalDocs" still to accept: type 1-6, a valid id "context", a title and
// a non-zero "totalSize".
int32_t countLegalDocsToAccept(Container& result);
// A valid id "tosContext" and a non-empty "tosText".
bool hasPendingTos(Container& result);

} // namespace Legal
} // namespace tamber
