#pragma once
// Stand-in: the SDK's common API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class COMMON {};

} // namespace tamber
