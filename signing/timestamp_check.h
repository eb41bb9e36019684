#pragma once
// Checking a timestamp file against its stamped file and the stamper's
// public key, reading its stamp data into the report, and reading the
// signer it claims before any check. Messages through core; the dialog only
// passes its fields and shows the verdict.
#include <cstdio>
#include <wx/string.h>

class ell_pubkey;

// Longest narrow names the readers open: the claimed signer's and the check's.
constexpr size_t claimed_signer_narrow_limit = 2000;
constexpr size_t check_narrow_limit = 4000;
// Longest names in characters: the two files, and the check's temporaries.
constexpr size_t stamp_check_name_limit = 1000;
constexpr size_t stamp_temp_name_limit = 800;
// Longest timestamp-file name the verification dialog takes.
constexpr size_t claimed_signer_name_limit = 500;

// The stamp's contents as the report shows them; fields not read stay empty.
struct stamp_data {
    wxString file, client, date, time, zone, stamper, key_id, comment;
};

// Reads the framed stamp text from where the stream stands; the first field
// that cannot be read shows its message and ends the reading.
void read_stamp_data(std::FILE* in, stamp_data& out);
// "Timestamped  <file>    for client <client>\nat: <date> <time>  <zone>\n"
// "by stamper: <stamper>   using_key_id: <key ID>\nComment: <comment>"
wxString stamp_report(const stamp_data& data);

enum class claimed_signer_read {
    not_opened, // "file opening error" shown
    too_short,  // fewer than 20 tokens: warned, the name is left as it was
    named,      // name holds the claimed signer, or "unknown" after a warning
};
claimed_signer_read read_claimed_signer(const wxString& timestamp_file, wxString& name);

enum class stamp_verdict {
    stopped,  // a step failed before the verdict (message shown)
    valid,    // "Valid Time Stamp"
    rejected, // "Timestamp rejected"
};

struct stamp_check_result {
    stamp_verdict verdict = stamp_verdict::stopped;
    wxString report; // the report after a valid stamp, "Invalid Time stamp!" after a rejected one
};

// The check of "Verify Stamping". The key must be of the signature's domain,
// acceptable there, and not the base point (the "Trivial" placeholder's).
// Its temporaries, beside the timestamp file, are gone on every way out.
stamp_check_result check_timestamp(const wxString& timestamp_file, const wxString& stamped,
                                   const ell_pubkey& key);
