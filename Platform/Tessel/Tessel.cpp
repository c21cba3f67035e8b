#include "Platform/Tessel/Tessel.h"
