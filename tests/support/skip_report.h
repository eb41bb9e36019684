#pragma once
// Cases that skip (a tool missing on this machine, a part run by another
// case) pass in ctest's eyes. With QUORVANT_SKIP_LOG naming a file (make
// test-main sets it), every skipped case appends one line there:
// "<executable>\t<suite.case>\t<why>", so that the run can say how many were
// skipped and why (tests/support/ctest_with_skips.sh).
void install_skip_report(const char* argv0);
