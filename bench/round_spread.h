#pragma once
// The spread of per-round ratios a benchmark prints: least, median, greatest.
#include <algorithm>
#include <vector>

struct round_spread {
    double least = 0, median = 0, greatest = 0;
};

// All zero when there was no round.
inline round_spread spread_of(std::vector<double> ratios)
{
    round_spread s;
    if (ratios.empty())
        return s;
    std::sort(ratios.begin(), ratios.end());
    s.least = ratios.front();
    s.median = ratios[ratios.size() / 2];
    s.greatest = ratios.back();
    return s;
}
