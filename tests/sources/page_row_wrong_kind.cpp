// Compiled, never linked, by the PageRowKindChecked tests: a toggle's row over a number must
// stop the build, and the same row over a flag must compile.
#include "sources/page_builder.h"

int32_t level;
uint8_t flag;
#ifdef PAGE_ROW_RIGHT_KIND
const PageWidget rows[] = {PageToggle{1, 0, "on", &flag}};
#else
const PageWidget rows[] = {PageToggle{1, 0, "on", &level}};
#endif
