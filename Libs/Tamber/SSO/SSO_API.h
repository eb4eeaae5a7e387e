#pragma once
// Stand-in: the single sign-on API, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class SSO_API {};

} // namespace tamber
