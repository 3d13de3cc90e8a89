// The visual sources' hooks.
#include "core/hooks.h"
#include "sources/sources.h"

void sources_install_hooks() {}
