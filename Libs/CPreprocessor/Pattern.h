#pragma once
// Recognises token sequences written as patterns: words separated by blanks, each either an
// element ("%id", "%idlist", "%nest()", ...) that captures a range, or a literal that the
// token's text must equal ("( %idlist , ... ) ", "$include %s ;").
#include "CPreprocessor/TokenList.h"

namespace CPreprocessor
{

// captures receives one range per element of the pattern (may be null for patterns without
// elements); on success remaining, when given, receives the unmatched rest of the input. It
// may be the input itself, so successive patterns continue where the last one stopped.
// Captures written before a failure mean nothing.
bool MatchPattern(const char* pattern, const TokenRange& input, TokenRange* captures, TokenRange* remaining);

} // namespace CPreprocessor
