// Triggers: standing rules "when this happens, run this command line". The engine tick
// offers the show time, the module commands the instrument hits and positions, the keyboard
// its keys (while the keys do not reach the hotkeys) and the joystick its buttons. A trigger
// that fires appends its command as a record event at the current show time.
//
// Threads: the core thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    TRIGGER_TIME = 0,
    TRIGGER_MODULE_INSTRUMENT = 1,
    TRIGGER_MODULE_POSITION = 2,
    TRIGGER_KEY_DOWN = 3,
    TRIGGER_KEY_UP = 4,
    TRIGGER_JOY_BUTTON_DOWN = 5,
    TRIGGER_JOY_BUTTON_UP = 6,
    TRIGGER_JOY_ANALOG = 7,
    TRIGGER_TYPE_COUNT = 8,
};

struct Trigger {
    int32_t created;   // time of the event that made it (kept for the record)
    int32_t type;      // TRIGGER_*
    std::string data;  // the trigger's data text
    uint8_t done;      // spent or cancelled: skipped from then on
};

// In order of creation; spent triggers stay, only key triggers are ever taken out.
extern std::vector<Trigger> trigger_list;

// Joystick buttons 1..32 of the current poll: 1 went down, 2 went up, 0 no change.
extern uint8_t joystick_button_states[32];

// "!! error insert trigger" without a type word or data; "trigger: unknown type '%s'" for
// an unknown word.
void triggers_insert(int32_t created, const char* type_word, const char* data);
void triggers_remove(const char* type_word, const char* data);
// Offers one kind of happening to every pending trigger of that type.
void triggers_fire(int type);
// Tests one trigger against the current state, fires it when its condition holds, and
// returns its new done value.
uint8_t trigger_check(Trigger& trigger);

void triggers_reset_for_test();
