#pragma once
// The facts of the device the game runs on, as the "DeviceInfo" telemetry event reports them:
// the system, its kernel release and an id that tells devices apart without naming the machine.
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

// Sets "systemId" ("Linux"), "consoleSoftwareVersion" (the kernel release) and "deviceId" (a
// SHA-256 of the machine id and the application id, so two applications on one machine see
// different ids; never a hardware address). A fact that cannot be read is left out; members
// the application set already stay.
void fillDeviceFacts(Container& info, const char* appPublicId);

// The device id of a machine id and an application id: 64 lower-case hex digits.
string deviceIdOf(const char* machineId, const char* appPublicId);

} // namespace tamber
