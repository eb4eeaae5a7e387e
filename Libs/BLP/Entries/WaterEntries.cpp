#include "BLP/Entries/WaterEntries.h"

CoastlineWaves::PackageEntry::~PackageEntry()
{
    aWaveCrestDelays.Release(); // an array in package memory is not freed
}
