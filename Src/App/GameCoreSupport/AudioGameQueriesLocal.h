#pragma once
// Fills the audio cross-reference look-ups' game queries from the gameplay library host:
// installed with the application, removed with it.
namespace App
{
namespace AudioGameQueriesLocal
{
void Install();
void Remove();
} // namespace AudioGameQueriesLocal
} // namespace App
