#pragma once
// The curve-domain list editor's operations, each over the list, the default
// domain and the paths it is handed, so that they run without a window. The
// dialog (keymaking/dialogs/domain_selector.h) only calls these and rebuilds
// its rows. The results the editor ends with: an index, -1 (no domain), -2
// (the list changed order or size: open a fresh editor).
#include "ecc/domains/domainlist.h"
#include "ecc/domains/ellipdomain.h"

#include <functional>
#include <vector>
#include <wx/string.h>

class longnumber;

constexpr int domain_editor_no_domain = -1;
constexpr int domain_editor_reopen = -2;

// Longest import path taken, in characters.
constexpr size_t domain_import_path_limit = 600;

// The list is not empty and 0 <= index < count.
bool domain_index_valid(const domainlist& list, int index);

// "<name>      <bits> bit group order", one row per entry in list order.
wxString domain_row(ellipdomain& domain);
std::vector<wxString> domain_rows(const domainlist& list);

// Ok and double-click: the selected index, or -1 without a valid one.
int domain_accept_result(const domainlist& list, int selected);

// Removes the entry; false (nothing changed) without a valid index. The
// default domain is a copy and keeps its value.
bool delete_domain(domainlist& list, int selected);

// Bubble sort by the bit length of q, exchanging only strictly out-of-order
// neighbours, so that equal sizes keep their order. Returns -2.
int sort_domains(domainlist& list, bool ascending);

// The entry to position 0 or to the end; nothing moves without a valid
// index. Returns -2 either way.
int move_domain_top(domainlist& list, int selected);
int move_domain_bottom(domainlist& list, int selected);

// current := a copy of the entry, p made lean where it qualifies, and the
// 3-second message naming it. False (nothing changed) without a valid index.
bool set_default_domain(const domainlist& list, int selected, ellipdomain& current);

// Reads a domain-list file into the list (refused duplicates named by the
// list). -2 when the number of domains changed, else 0. An empty path does
// nothing; an over-long or missing one is reported and nothing is read.
int import_domains(domainlist& list, const wxString& path);

// The single-domain file path: tray_dir + name + ".els".
wxString domain_export_path(const ellipdomain& domain, const wxString& tray_dir);
// Writes the domain as a one-domain list file (temporary file and rename),
// replacing an older one; a name that is not a plain file name is refused.
bool export_domain(const ellipdomain& domain, const wxString& tray_dir);

// Soundness test, a repair of the base point when it fails, then the
// strength test, with their messages. Works on the entry itself: a repaired
// base point stays in the list in memory. 1 when every test passed.
int analyze_domain(ellipdomain& domain);

// The caption and the seven lines of "show domain\nparameters".
wxString domain_params_caption();
wxString domain_params_text(const ellipdomain& domain);
// Shows them, or "No domain selected!\nAborting" without a valid index.
bool show_domain_params(const domainlist& list, int selected);

// secrets + "/ellipse_list.els".
wxString domain_list_path(const wxString& secrets);

// Writes the list, then (only when that succeeded) its MAC under key.
bool make_domains_permanent(const domainlist& list, const longnumber& key, const wxString& list_path);

// Throws the session's changes away: the list is rebuilt from the file when
// its MAC or the maintainer's signature vouches for it, else as the alarm's
// answer says (2 accept and MAC anew, 1 unchanged, 0 the minimal list of
// three, anything else current and stretch only). current is then "p256r1".
// Returns -1.
using domain_alarm_fn = std::function<int()>;
int discard_domain_changes(domainlist& list, ellipdomain& current, const ellipdomain& stretch,
                           const longnumber& key, const wxString& list_path,
                           const domain_alarm_fn& alarm);
