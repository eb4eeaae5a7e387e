// The terrain benchmark configures from the world-view tests' art fixture. The test binary
// compiles those sources in its unity batches, which hides them from other targets, so the
// benchmark compiles them here.
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.cpp"
#include "../Tests/ArtFixtures.cpp"
