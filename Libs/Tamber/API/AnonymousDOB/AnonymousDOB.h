#pragma once
// Stand-in: the anonymous date-of-birth API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class AnonymousDOB {};

} // namespace tamber
