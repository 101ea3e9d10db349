// Machine states in host time. Figures only; nothing here passes or fails.
//
// - save_state, load_state, save_and_load: one whole-system state to bytes and back, with the
//   built-in BASIC running a program; the label gives the state's size.
// - rewind_history: 75 emulated seconds of ticks with a state noted every second; the label
//   gives the states kept and the memory they take.
// - ticks_not_recording / ticks_recording: the same program run tick by tick, without and with
//   a replay being recorded (the recorder only acts on inputs, so the two should not differ).
// - ticks_recording_typing: a listing typed while recording, every feed a recorded event.
//
//   build/bin/kelvane_bench_state
#include "shell/replay.h"
#include "shell/system_state.h"
#include "shell/time_control.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<System> boot_running() {
    auto s = std::make_unique<System>();
    s->roms = system_find_roms("/nonexistent/", builtin_images());
    system_init(*s);
    system_hard_reset(*s);
    keyboard_simulation_start_text(s->keyboard_simulation,
                                   "10 FOR I=1 TO 1E9:PRINT I*I;:NEXT\nRUN\n");
    for (int i = 0; i < 200; ++i) system_tick(*s);
    return s;
}

void save_state(benchmark::State& state) {
    auto s = boot_running();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = system_save_state(*s);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(std::to_string(size) + " bytes per state");
}
BENCHMARK(save_state)->Unit(benchmark::kMicrosecond);

void load_state(benchmark::State& state) {
    auto s = boot_running();
    std::vector<uint8_t> bytes = system_save_state(*s);
    for (auto _ : state) benchmark::DoNotOptimize(system_load_state(*s, bytes).loaded);
}
BENCHMARK(load_state)->Unit(benchmark::kMicrosecond);

void save_and_load(benchmark::State& state) {
    auto s = boot_running();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = system_save_state(*s);
        benchmark::DoNotOptimize(system_load_state(*s, bytes).loaded);
    }
}
BENCHMARK(save_and_load)->Unit(benchmark::kMicrosecond);

void rewind_history(benchmark::State& state) {
    size_t bytes = 0, states = 0;
    for (auto _ : state) {
        auto s = boot_running();
        RewindHistory h;
        for (int i = 0; i < 75 * 1'000'000 / 78'000; ++i) {
            system_tick(*s);
            rewind_note(h, *s);
        }
        bytes = rewind_bytes(h);
        states = h.states.size();
    }
    state.SetLabel(std::to_string(states) + " states, " + std::to_string(bytes) + " bytes (" +
                   std::to_string(bytes / 1024) + " KB)");
}
BENCHMARK(rewind_history)->Unit(benchmark::kMillisecond)->Iterations(3);

void ticks(benchmark::State& state, bool recording) {
    auto s = boot_running();
    ReplayRecorder rec;
    if (recording) {
        replay_record_start(rec, *s);
        s->recorder = &rec;
    }
    for (auto _ : state) system_tick(*s);
    s->recorder = nullptr;
    state.SetItemsProcessed(state.iterations() * 78'000);
}
void ticks_not_recording(benchmark::State& state) {
    ticks(state, false);
}
void ticks_recording(benchmark::State& state) {
    ticks(state, true);
}
BENCHMARK(ticks_not_recording)->Unit(benchmark::kMicrosecond);
BENCHMARK(ticks_recording)->Unit(benchmark::kMicrosecond);

void ticks_recording_typing(benchmark::State& state) {
    auto s = boot_running();
    ReplayRecorder rec;
    replay_record_start(rec, *s);
    s->recorder = &rec;
    size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        system_press_key(*s, 0x1B, 0);
        for (int i = 0; i < 5; ++i) system_tick(*s);
        keyboard_simulation_start_text(s->keyboard_simulation,
                                       "20 REM A LINE OF A LISTING TYPED IN\n");
        state.ResumeTiming();
        while (s->keyboard_simulation.state != KeyboardSimulationState::idle) system_tick(*s);
        events = rec.replay.events.size();
    }
    s->recorder = nullptr;
    state.SetLabel(std::to_string(events) + " events recorded");
}
BENCHMARK(ticks_recording_typing)->Unit(benchmark::kMicrosecond);

} // namespace
