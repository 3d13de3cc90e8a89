// The data layer: data pack, files, pictures, AVI, the GIF codec and the sample player.
#pragma once

// Fills engine_hooks.data: pictures by name through the pack and the disk.
void data_install_hooks();
