// How fast the editor answers: a full redraw pass (bar 20 ms), a key that
// moves the cursor to the next field and a key that changes the value in
// a field (bar 5 ms each), from the key being read to the field waiting
// for the next one, with the screen written. Run headless on the machine
// model, so the times are the program's own work; the counters give each
// time as a fraction of its bar.
//
//   build/bench/kaltune_editor_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kaltune/data/editor_modes.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/screen/keyboard.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

constexpr double kRedrawBarMs = 20.0;
constexpr double kKeyBarMs = 5.0;
constexpr int kKeys = 200;

void Dispatch(uint8_t key) {
  switch (key) {
    case kKeyDown: MoveField(+1); break;
    case kKeyEsc: exitMode = kLeaveNow; break;
    default: break;
  }
}

struct Editor : testing::EditorTest {
  void TestBody() override {}
  void Start() { SetUp(); fieldKeyDispatcher = Dispatch; }
  void Stop() { TearDown(); }
};

// One run of the editor with the keys given: its redraw pass, then the keys.
double RunMs(const std::string& key, int times) {
  for (int i = 0; i < times; ++i) ht::PushKey(key);
  ht::PushKey("Esc");
  exitMode = kRunning;
  auto start = std::chrono::steady_clock::now();
  ParameterEditor();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditorAnswers(benchmark::State& state) {
  Editor editor;
  editor.Start();
  double redraw = 0, move = 0, change = 0;
  for (auto _ : state) {
    double pass = RunMs("Down", 0);
    redraw += pass;
    move += (RunMs("Down", kKeys) - pass) / kKeys;
    // Field 2 is a choice: Right shows the next item, a changed value.
    ht::PushKey("Down");
    change += (RunMs("Right", kKeys) - pass) / (kKeys + 1);
  }
  editor.Stop();
  double n = static_cast<double>(state.iterations());
  state.counters["redraw_ms"] = redraw / n;
  state.counters["redraw_of_bar"] = redraw / n / kRedrawBarMs;
  state.counters["move_key_ms"] = move / n;
  state.counters["move_key_of_bar"] = move / n / kKeyBarMs;
  state.counters["change_key_ms"] = change / n;
  state.counters["change_key_of_bar"] = change / n / kKeyBarMs;
}
BENCHMARK(BM_EditorAnswers)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace kaltune

BENCHMARK_MAIN();
