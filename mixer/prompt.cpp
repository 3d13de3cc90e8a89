// The command prompt's text: the line the operator types, edited by the key-text hook.
#include "mixer/mixer.h"

char prompt_text[PROMPT_TEXT_MAX + 1] = {};
uint8_t prompt_open = 0;
KeyTextHook key_text_hook = nullptr;
int32_t key_text_hook_slot = -1;

int prompt_text_input(int character, int /*scan*/, int32_t /*slot*/) {
    int n = 0;
    while (n < PROMPT_TEXT_MAX && prompt_text[n]) ++n;
    const char c = static_cast<char>(character);
    if (c == 8) {
        if (n > 0) prompt_text[n - 1] = 0;
    } else if (c != 13 && n < PROMPT_TEXT_MAX) {
        prompt_text[n] = c;
        prompt_text[n + 1] = 0;
    }
    return n;
}
