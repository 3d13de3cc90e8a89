// Replay player: one pass (the program runs one a frame) over a record of 100,000 played
// history events with a few due ones behind them, against a plain walk from the first event;
// and the pass that expands a script of many interleaving repeat blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "control/records/records.h"
#include "control/records/records_local.h"

namespace {

constexpr int32_t history_events = 100000;
constexpr int due_per_pass = 3;

int64_t executed = 0;
void count_event(RecordEvent&) { ++executed; }

void fill_history() {
    records_reset_for_test();
    for (int32_t t = 0; t < history_events; ++t) records_append(t, "mixer", "fader,128", 1);
}

// Every pass gets a few new events due at its time, as commands scheduled for now.
void schedule_due(int32_t now) {
    for (int i = 0; i < due_per_pass; ++i) records_append(now, "insert", "x{rnd,1,3}", 0);
}

// The pass as it would run without its cursor: every event tested from the first on.
void plain_walk(int32_t pass_time) {
    for (RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        if (e->played || e->time > pass_time) continue;
        e->played = 1;
        records_expand_event(*e);
        count_event(*e);
    }
}

void cursor_pass(int32_t pass_time) { records_play(pass_time, nullptr, count_event); }

void BM_Pass(benchmark::State& state, void (*pass)(int32_t)) {
    fill_history();
    int32_t now = history_events;
    for (auto _ : state) {
        schedule_due(now);
        pass(now);
        ++now;
    }
    state.counters["passes_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                              benchmark::Counter::kIsRate);
    records_reset_for_test();
}
BENCHMARK_CAPTURE(BM_Pass, records_play, cursor_pass);
BENCHMARK_CAPTURE(BM_Pass, plain_walk, plain_walk);

// A state script of repeat blocks of 10240 copies each over one minute, the copies of each
// interleaving with those of the blocks before it: the passes that expand them all (the last
// of them makes nothing).
void BM_RepeatScript(benchmark::State& state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += "00:00:00.1" + std::to_string(10 + i) + ",log,{for,0,10240,1,60000}\n";
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        records_load_text(text.c_str());
        state.ResumeTiming();
        // A pass makes and walks past at most RECORD_PASS_MADE_MAX events and one block more;
        // the rest go on in the next ones.
        do {
            records_play(200, nullptr, count_event);
            ++passes;
        } while (record_play_state.made != 0);
    }
    state.counters["passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
    records_reset_for_test();
}
BENCHMARK(BM_RepeatScript)->Arg(8)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
