// develop_ln2 and its threaded form develop_ln2_mt: derived copies of the
// block, each mixed on its own, XORed back into the block.
#include "core/mixing/develop.h"
#include "core/messages.h"
#include "core/mixing/mixer_lanes.h"
#include "core/mixing/mixers.h"
#include "core/mixing/mixing_scratch.h"
#include "core/translate.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

bool fail5(const char* text)
{
    throwmsg(translated(text), 5);
    return false;
}

bool ln2_arguments_fit(const unsigned char* block, int length, int copies)
{
    return block && length >= 2 && copies >= 1 && copies <= 128;
}

// Starting a worker costs some tens of microseconds (far more on a busy
// machine), and the calling thread mixes up to four copies side by side
// about twice as fast as one after the other. Below this much work handed to
// the workers ((copies - 1) * length * rounds bytes) the calling thread is
// faster alone; measured with bench_mixing (x_develop_ln2).
constexpr long long threaded_work_floor = 1024 * 1024;

bool worth_threads(int length, int rounds, int copies)
{
    const long long per_round = static_cast<long long>(copies - 1) * length;
    if (per_round <= 0)
        return false;
    // Divided, not multiplied: rounds may be large.
    const long long needed = (threaded_work_floor + per_round - 1) / per_round;
    return (rounds > 1 ? rounds : 1) >= needed;
}

} // namespace

// Derived copy c: byte 0 raised by offset + c, running sums with addend + c,
// then the additive and the multiplicative mixer with addends addend + c and
// 7 + c and factor 2 + c. develop_ln2 XORs every copy back into the block.
namespace {

struct derived_copy {
    unsigned char* c;
    int index;
};

void prepare_derived(const derived_copy& x, const unsigned char* source, int length, int offset, int addend)
{
    if (source)
        std::memcpy(x.c, source, static_cast<size_t>(length));
    prepare_copy(x.c, length, offset + x.index, addend + x.index);
}

// The mixers of derived copies, side by side.
template <class... C>
void mix_derived(int length, int rounds, int addend, const C&... x)
{
    mix_together(length, rounds, bytadd_lane(x.c, addend + x.index, 2 + x.index)...);
    mix_together(length, rounds, bytmult_lane(x.c, 7 + x.index, 2 + x.index)...);
}

} // namespace

void oneway_thr::run()
{
    const derived_copy x{copy, index};
    prepare_derived(x, source, length, offset, addend);
    mix_derived(length, rounds, addend, x);
    result = true;
}

bool develop_ln2(unsigned char* block, int length, int rounds, int copies, int offset, int addend)
{
    if (!ln2_arguments_fit(block, length, copies))
        return fail5("error1 in develop_ln2!");
    const size_t n = static_cast<size_t>(length);
    // Up to four copies at a time, their mixers side by side.
    const int together = copies < 4 ? copies : 4;
    work_area area(static_cast<size_t>(1 + together) * n);
    if (!area.ok())
        return fail5("allocation error  (0) in developln2");
    unsigned char* orig = area.get();
    std::memcpy(orig, block, n);
    const auto copy = [&](int c, int slot) {
        const derived_copy x{orig + static_cast<size_t>(1 + slot) * n, c};
        prepare_derived(x, orig, length, offset, addend);
        return x;
    };
    const auto group = [&](const auto&... x) {
        mix_derived(length, rounds, addend, x...);
        (xor_into(block, x.c, n), ...);
    };
    int c = 0;
    for (; copies - c >= 4; c += 4)
        group(copy(c, 0), copy(c + 1, 1), copy(c + 2, 2), copy(c + 3, 3));
    if (copies - c == 3)
        group(copy(c, 0), copy(c + 1, 1), copy(c + 2, 2));
    else if (copies - c == 2)
        group(copy(c, 0), copy(c + 1, 1));
    else if (copies - c == 1)
        group(copy(c, 0));
    return true;
}

bool develop_ln2_mt(unsigned char* block, int length, int rounds, int copies, int offset, int addend)
{
    if (!ln2_arguments_fit(block, length, copies))
        return fail5("error1 in develop_ln2!");
    if (!worth_threads(length, rounds, copies))
        return develop_ln2(block, length, rounds, copies, offset, addend);
    const size_t n = static_cast<size_t>(length);
    work_area area(static_cast<size_t>(copies) * n);
    if (!area.ok())
        return fail5("allocation error  (1) in developln2");
    std::vector<oneway_thr> jobs;
    std::vector<std::thread> threads;
    try {
        jobs.resize(static_cast<size_t>(copies));
        threads.reserve(static_cast<size_t>(copies));
    } catch (...) {
        return fail5("allocation error  (2) in developln2");
    }
    for (int c = 0; c < copies; ++c) {
        oneway_thr& job = jobs[static_cast<size_t>(c)];
        job.source = block; // only read until every worker has been joined
        job.copy = area.get() + static_cast<size_t>(c) * n;
        job.length = length;
        job.rounds = rounds;
        job.index = c;
        job.offset = offset;
        job.addend = addend;
    }
    // Every copy but the last gets a worker; the calling thread, which would
    // only wait, mixes the last one itself. The bytes are the same either way.
    bool started = true;
    for (size_t c = 0; c + 1 < jobs.size(); ++c) {
        try {
            threads.emplace_back(&oneway_thr::run, &jobs[c]);
        } catch (...) {
            started = false;
            break;
        }
    }
    if (started)
        jobs.back().run();
    for (std::thread& t : threads)
        t.join();
    if (!started) {
        throwmsg(translated("Can't create the thread!"), 3);
        return false;
    }
    for (const oneway_thr& job : jobs)
        if (!job.result)
            return fail5("error in mixing copy in developln2");
    for (const oneway_thr& job : jobs)
        xor_into(block, job.copy, n);
    return true;
}
