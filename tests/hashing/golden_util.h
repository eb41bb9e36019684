#pragma once
// Frozen values of the system's own hashes. They have no outside reference,
// and stored signatures, timestamps and MAC files depend on every byte: any
// change fails. (QUORVANT_WRITE_GOLDEN=1 writes the files afresh, which is
// only ever right for a hash that has never been released.)
#include <functional>
#include <string>
#include <vector>

class longnumber;

using golden_value = std::function<std::string(const std::string& file)>;

struct golden_case {
    std::string label;
    golden_value fn;
};

// Runs every case over the fixed inputs and compares with tests/data/golden/<name>.
void check_golden(const std::string& name, const std::vector<golden_case>& cases);
// The same over inputs of the given sizes (pattern_bytes(n, 3n + 1) as well).
void check_golden(const std::string& name, const std::vector<golden_case>& cases, const std::vector<size_t>& sizes);

// The value as hex text, output bytes in their own order.
std::string golden_hex(longnumber& x);
