#pragma once
// The support code that printed Metal programs call but do not define: row-major matrix
// types ("float4x4_row" ...), row reads and matrix assignment, half-float conversions and
// bit casts. Whoever compiles a printed program puts this text in front of it.
namespace CISL
{

const char* GetMetalPrelude();

} // namespace CISL
