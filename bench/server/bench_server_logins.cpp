// A thousand logins at once against a freshly started server on loopback, each client on a
// loopback address of its own, every request sent before any reply is read: how many get a
// reply (a login refusal, or 503 busy when the hashing slots and their queue are full) and how
// many see their connection reset or closed without one. The counters are per flood.
#include "ConnectionFlood.h"
#include "ServerProcess.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
void BM_ThousandLoginsFromThousandAddresses(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    FloodOutcome total;
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<ServerProcess>();
        state.ResumeTiming();
        FloodOutcome outcome = ConnectionFlood::run(
            server->port(), clients,
            [](int i) { return ConnectionFlood::loginRequest("ukendt" + std::to_string(i), "forkert"); },
            std::chrono::seconds(60));
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
        total.replies += outcome.replies;
        total.busy += outcome.busy;
        total.resets += outcome.resets;
        total.closedEarly += outcome.closedEarly;
        total.timedOut += outcome.timedOut;
    }
    auto perFlood = [&](int count) { return benchmark::Counter(count, benchmark::Counter::kAvgIterations); };
    state.counters["replies"] = perFlood(total.replies);
    state.counters["busy_503"] = perFlood(total.busy);
    state.counters["resets"] = perFlood(total.resets);
    state.counters["closed_early"] = perFlood(total.closedEarly);
    state.counters["timed_out"] = perFlood(total.timedOut);
}
} // namespace

BENCHMARK(BM_ThousandLoginsFromThousandAddresses)
    ->Arg(1000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
