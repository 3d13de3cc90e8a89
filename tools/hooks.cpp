// The tools' hooks.
#include "core/hooks.h"
#include "tools/tools.h"

void tools_install_hooks() {}
