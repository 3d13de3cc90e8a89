// The posteffects module's hooks.
#include "core/hooks.h"
#include "posteffects/posteffects.h"

void posteffects_install_hooks() {}
