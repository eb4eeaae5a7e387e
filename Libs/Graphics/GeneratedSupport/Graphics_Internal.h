#pragma once
#include "InternalSupport.h"
