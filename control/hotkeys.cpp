// The hotkeys wait for the mixer library: until then keys do nothing here.
#include "control/hotkeys.h"
int32_t state_browser_index = 0;
int32_t last_right_press = 0;
void hotkeys_handle(uint8_t) {}
void fader_input_by_index(int) {}
void hotkeys_reset_for_test() {}
