// The show's hooks.
#include "core/hooks.h"
#include "show/show.h"

void show_install_hooks() {}
