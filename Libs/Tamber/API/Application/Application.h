#pragma once
// The sibling applications API (its declaration lives with its implementation).
#include "Tamber/API/Application/ApplicationAPI.h"
