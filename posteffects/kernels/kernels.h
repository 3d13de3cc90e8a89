// Posteffect pixel kernels: each takes frame pointers, sizes and a parameter struct and reads
// no module global (their tables and history frames are passed in), so that the mixer and
// the posteffects module share them. Kernels land here with the posteffects.
#pragma once
