// A room that reaches into the INI engine's cache: the layering check
// must refuse this tree.
#include "profile/ini_cache.h"
