#pragma once
// Shared by the leader entry tests: a leader package built on the heap ("ActorA" with three
// render nodes, two hair layers and five texture slots, "ActorB" a background actor,
// "StillA" a fallback image, "RigB" a light rig of four lights), written by our writer (EntryTest::Write);
// and a walk that reads every index the checks let through.
#include <cstdint>
#include <vector>

#include "BLP/Entries/EntryReflection.h"

namespace LeaderEntryTest
{
// Resources: 2 vertex buffers, 2 index buffers, 3 textures, 6 blobs, 1 structured buffer of
// 40 control points. ActorA's hair layers use 3 x 4 and 2 x 6 control points.
void BuildSample(BLP::Package& package);
const std::vector<uint8_t>& SampleBytes();

void Exercise(const BLP::Package& package);
} // namespace LeaderEntryTest
