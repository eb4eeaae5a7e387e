#pragma once
// Stand-in: the service-discovery client, made by its heap singleton.
// Its state and operations come with the full API.
namespace tamber {

class PortvaneClient {};

} // namespace tamber
