// The command layer's hooks.
#include "control/control.h"
#include "core/hooks.h"

void control_install_hooks() {}
