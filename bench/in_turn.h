#pragma once
// Ours beside its peers in turn: every round runs each side once, in an order
// that turns from round to round (none always runs first, on a cold start, or
// last, when the machine's pace drifts); a peer's ratio in a round is its
// time over ours in that round (above 1: ours is faster), so that a change in
// the machine's load between rounds does not count.
#include "bench/round_spread.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct turn_side {
    std::string label;
    std::function<double()> run;  // seconds; 0 or less when it failed
    std::function<void()> before; // untimed, before each run (settling the disk); may be empty
};

struct turn_result {
    std::vector<turn_side> sides;             // sides[0] is ours
    std::vector<std::vector<double>> seconds; // [side][round]
    std::string failed;                       // the side that failed, empty when all ran

    // Side i's time over ours, one per round.
    std::vector<double> ratios(size_t i) const
    {
        std::vector<double> out;
        for (size_t r = 0; r < seconds[0].size(); ++r)
            out.push_back(seconds[i][r] / seconds[0][r]);
        return out;
    }
    double best(size_t i) const { return *std::min_element(seconds[i].begin(), seconds[i].end()); }
    double total() const
    {
        double t = 0;
        for (const auto& side : seconds)
            for (double s : side)
                t += s;
        return t;
    }
};

inline turn_result run_in_turn(std::vector<turn_side> sides, int rounds)
{
    turn_result out;
    out.sides = std::move(sides);
    const size_t n = out.sides.size();
    out.seconds.assign(n, {});
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < n; ++k) {
            const turn_side& side = out.sides[(size_t(r) + k) % n];
            if (side.before)
                side.before();
            const double t = side.run();
            if (t <= 0) {
                out.failed = side.label;
                out.seconds.assign(n, {});
                return out;
            }
            out.seconds[(size_t(r) + k) % n].push_back(t);
        }
    return out;
}

// Hands a benchmark iteration's rounds to the state: their time and our best
// MB/s over bytes; false, the benchmark skipped, when a side failed.
inline bool rounds_taken(benchmark::State& state, const turn_result& t, double bytes)
{
    if (!t.failed.empty()) {
        state.SkipWithError((t.failed + " failed").c_str());
        return false;
    }
    state.SetIterationTime(t.total());
    state.counters["MB/s"] = bytes / 1e6 / t.best(0);
    return true;
}

// One line per side: its best MB/s over bytes and, for each peer, the
// per-round ratio's least / median / greatest; target > 0 is printed beside
// the median of the peers it is named for.
struct turn_target {
    std::string peer;
    double ratio;
};
inline void print_in_turn(const char* what, const turn_result& t, double bytes,
                          const std::vector<turn_target>& targets = {})
{
    if (!t.failed.empty()) {
        std::printf("%s: %s failed, no figures\n", what, t.failed.c_str());
        return;
    }
    if (t.seconds.empty() || t.seconds[0].empty())
        return;
    std::printf("%s, %zu rounds in turn (best MB/s; ratio = the peer's time over ours, per round "
                "min / median / max):\n",
                what, t.seconds[0].size());
    std::printf("  %-34s %9.1f\n", t.sides[0].label.c_str(), bytes / 1e6 / t.best(0));
    for (size_t i = 1; i < t.sides.size(); ++i) {
        const round_spread s = spread_of(t.ratios(i));
        std::printf("  %-34s %9.1f   %.2f / %.2f / %.2f", t.sides[i].label.c_str(), bytes / 1e6 / t.best(i),
                    s.least, s.median, s.greatest);
        for (const turn_target& g : targets)
            if (g.peer == t.sides[i].label)
                std::printf("   target >= %.2f: %s", g.ratio, s.median >= g.ratio ? "met" : "NOT met");
        std::printf("\n");
    }
}
