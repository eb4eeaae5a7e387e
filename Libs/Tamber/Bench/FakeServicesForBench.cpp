// The tests' loopback fake, compiled into the benchmark too: the test binary batches its own
// copy, so the source cannot simply be shared between the two targets. The included file
// reads TAMBER_FIXTURES_DIR, named here so the build hands this file the rig's folder.
#include "../Tests/FakeServices.cpp"
