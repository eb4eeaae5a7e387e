#pragma once
#include "GeneratedSupport.h"
