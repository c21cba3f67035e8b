#include "Platform/KaLang/KaLang.h"
