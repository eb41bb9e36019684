#pragma once
// Reading GnuPG's answers: status lines ("--status-fd 1"), colon listings,
// and the checks that keep outside text out of option positions.
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

// One "[GNUPG:] KEYWORD arg arg ..." line.
struct gpg_status {
    wxString keyword;
    std::vector<wxString> args;
    wxString arg(size_t i) const { return i < args.size() ? args[i] : wxString(); }
};

// Only a line that begins with "[GNUPG:] " is a status line; words elsewhere
// (a user id, an embedded file name) are data, not status.
bool parse_status_line(const wxString& line, gpg_status& out);
std::vector<gpg_status> status_lines(const wxArrayString& lines);
bool has_status(const std::vector<gpg_status>& st, const wxString& keyword);
const gpg_status* find_status(const std::vector<gpg_status>& st, const wxString& keyword);

// Fields of a colon-listing record, empty fields kept (position 0 is the
// record type).
std::vector<wxString> colon_fields(const wxString& line);

// A key id or fingerprint as a user may type it: 8 to 40 hex digits.
bool gpg_keyid_ok(const wxString& id);
// Whether one hex id ends the other (a key id ends its fingerprint), without
// regard to letter case.
bool gpg_ids_match(const wxString& a, const wxString& b);

// A file operand that begins with "-" gets "./" so that GnuPG never reads it
// as an option, also where it follows an option such as "--output".
wxString gpg_path_arg(const wxString& path);

// GnuPG said the passphrase was wrong: a BAD_PASSPHRASE status, or "bad
// passphrase" in any letter case in its messages.
bool gpg_bad_passphrase(const wxArrayString& out, const wxArrayString& err);
