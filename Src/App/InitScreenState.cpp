#include "App/InitScreenState.h"

namespace App
{
void InitScreenState::Begin()
{
    WriteProfileMark("InitScreenState", "Begin");
    ViewState::Begin();
}

void InitScreenState::End()
{
    WriteProfileMark("InitScreenState", "End");
}
} // namespace App
