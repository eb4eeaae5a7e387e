// Makes one bug collector, as start-up does, and exits: the collector starts the bug helper
// from this program's own folder.
#include "AppHost/BugCollector.h"

int main()
{
    AppHost::BugCollector collector(1, u"", "BugHelperProgram", AppHost::FileVersion{1, 0, 0, 0, 1});
    return 0;
}
