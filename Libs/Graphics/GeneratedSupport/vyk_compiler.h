#pragma once
#include "CompilerSupport.h"
