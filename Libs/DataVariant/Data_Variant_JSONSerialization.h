#pragma once
// JSON form of typed variants: every value is {"type": enumerator name, "value": ...}; a map
// is an object whose member names are the keys in upper-case hexadecimal; a vector is an
// array. Results: 0 success, 1 partial (some nested entries left out), 2 failure.
// Documents parsed from outside should use rapidjson::kParseIterativeFlag: the recursive
// parser can be driven off the stack by deep nesting.
#include "DataVariant/Data_TypedVariant.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_VariantTypeInfo.h"

namespace Data
{
enum JsonResult : int
{
    JSON_Success = 0,
    JSON_Partial = 1,
    JSON_Failure = 2,
};
} // namespace Data
