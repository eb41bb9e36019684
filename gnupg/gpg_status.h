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

// The status lines of a verification, one group per signature: a group begins
// at NEWSIG, or at a verdict word (GOODSIG, BADSIG, ERRSIG, EXPSIG, EXPKEYSIG,
// REVKEYSIG) when the group so far already holds one.
std::vector<std::vector<gpg_status>> signature_groups(const std::vector<gpg_status>& st);
// True when one group is a good signature by the signer: its only verdict is
// GOODSIG, and its only VALIDSIG names the key of that GOODSIG and, as the
// primary key, the signer (signer_id: 16 or 40 hex digits).
bool signed_by(const std::vector<std::vector<gpg_status>>& groups, const wxString& signer_id);

// A "_HINT" status line in words for the passphrase request:
// "USERID_HINT F072F7FC8D4E6D1A Alice <a@example.org>" becomes
// "user ID "Alice <a@example.org>", key ID F072F7FC8D4E6D1A". GnuPG's %XX
// escapes are undone except for control characters, which stay escaped.
// Empty for an empty text; any other hint shows its words without the prefix.
wxString gpg_hint_text(const wxString& hint_line);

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
