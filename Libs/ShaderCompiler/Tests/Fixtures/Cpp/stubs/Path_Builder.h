#pragma once
#include "String_All.h"
