#include "core/mixing/algo_number.h"
#include "core/translate.h"

namespace {
struct algo_entry {
    const char* name;
    unsigned number;
};
const algo_entry algo_table[] = {
    {"Tolvas_4", 0},    {"Tolvas_5", 1},   {"Tolvas_x2", 2},  {"Tolvas_x5", 3},
    {"Tolvas_o2", 4},   {"Tolvas_o5", 5},  {"Tolvas_l", 6},   {"Tolvas_ls", 7},
    {"Uqvjhc_j8", 8},   {"Tolvas_lc", 9},  {"Tolvas_ld", 10}, {"Tolvas_lb", 11},
    {"flight", 15},     {"flightx", 16},   {"threefish", 17}, {"Csqdjv_3_7", 18},
    {"Tolvas_3", 19},   {"chimera", 20},
};
} // namespace

unsigned algo_number(const wxString& name)
{
    for (const algo_entry& e : algo_table)
        if (name == translated(e.name))
            return e.number;
    return unknown_algorithm;
}
