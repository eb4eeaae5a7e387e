#pragma once
#include "GraphicsSupport.h"
