#pragma once
// The contexts, the text control and the tutorial manager in one include.
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Managers/TutorialManager.h"
