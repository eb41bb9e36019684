/*
 * Carries out the actions of a domain list editor on a list held in memory and reports through
 * messages and small results. Edits stay in memory until make_domains_permanent writes the list
 * and then its MAC. discard_domain_changes goes the other way and rebuilds the list from that file
 * once something vouches for it. Both need the same key and path, or the MAC check fails.
 */
#include "keymaking/domain_editor.h"

#include "core/files/replace_file.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_list_file.h"
#include "ecc/domains/domain_test.h"
#include "hashing/mac_file.h"
#include "session/domain_alarm.h"
#include "session/maintainer_signature.h"

#include <string>
#include <wx/filefn.h>

namespace {

wxString hex_of(const longnumber& number)
{
    longnumber copy(number);
    wxString out;
    copy.to_hex(out, 0);
    return out;
}

// Rebuilds the list from the file, duplicates dropped silently.
void reload_list(domainlist& list, const wxString& list_path)
{
    list.clear();
    list.read_list(list_path, false);
}

bool write_list_mac(const longnumber& key, const wxString& list_path)
{
    // The two strings must equal those handed to check_mac_file in discard_domain_changes; if only
    // one side changed, a list saved here would no longer pass its own MAC check.
    return write_mac_file(key, list_path, translated("sha4"), translated("Uqvjhc_j8"));
}

} // namespace

bool domain_index_valid(const domainlist& list, int index)
{
    // The sign test stands before the cast, because -1 as uint32_t would become 4294967295. With
    // three domains, 2 passes while 3 and -1 fail.
    return list.count > 0 && index >= 0 && (uint32_t)index < list.count;
}

wxString domain_row(ellipdomain& domain)
{
    return domain.name + wxString::Format(translated("      %ld bit group order"), (long)domain.qbits());
}

std::vector<wxString> domain_rows(const domainlist& list)
{
    std::vector<wxString> rows;
    for (uint32_t i = 0; i < list.count; ++i)
        rows.push_back(domain_row(*list.items[i]));
    return rows;
}

int domain_accept_result(const domainlist& list, int selected)
{
    return domain_index_valid(list, selected) ? selected : domain_editor_no_domain;
}

bool delete_domain(domainlist& list, int selected)
{
    return domain_index_valid(list, selected) && list.remove_at(selected) == selected;
}

int sort_domains(domainlist& list, bool ascending)
{
    const int n = (int)list.count;
    // A list of zero or one entry skips the loop. Bit lengths 256, 192, 224 in ascending order
    // become 192, 224, 256 in the first pass; a second pass without an exchange ends the sort.
    bool exchanged = n > 1;
    while (exchanged) {
        exchanged = false;
        for (int i = 1; i < n; ++i) {
            const int left = list.items[i - 1]->qbits();
            const int right = list.items[i]->qbits();
            // Both comparisons must stay strict: with >= or <= two domains of equal size would be
            // exchanged in every pass and the outer loop would never end.
            if (ascending ? left > right : left < right) {
                list.swap(i - 1, i);
                exchanged = true;
            }
        }
    }
    return domain_editor_reopen;
}

int move_domain_top(domainlist& list, int selected)
{
    if (domain_index_valid(list, selected))
        list.to_front(selected);
    return domain_editor_reopen;
}

int move_domain_bottom(domainlist& list, int selected)
{
    if (domain_index_valid(list, selected))
        list.to_back(selected);
    return domain_editor_reopen;
}

bool set_default_domain(const domainlist& list, int selected, ellipdomain& current)
{
    if (!domain_index_valid(list, selected))
        return false;
    current.assign(*list.items[selected]);
    current.modul.makelean();
    throwmsg(translated("Domain \"") + current.name + translated("\"\nset as new default domain "), 3);
    return true;
}

int import_domains(domainlist& list, const wxString& path)
{
    if (path.empty())
        return 0;
    if (path.length() > domain_import_path_limit) {
        throwmsg(translated("malformed filename too long\naborting!"), 3);
        return 0;
    }
    if (!wxFileExists(path)) {
        throwmsg(translated("Error, File does not exist!\n do nothing"), 4);
        return 0;
    }
    // The count before and after decides, not a result of read_list. Going from 5 domains to 7
    // returns -2, while a file whose entries were all refused leaves 5 and returns 0.
    const uint32_t before = list.count;
    list.read_list(path, true);
    return list.count != before ? domain_editor_reopen : 0;
}

wxString domain_export_path(const ellipdomain& domain, const wxString& tray_dir)
{
    return tray_dir + domain.name + translated(".els");
}

bool export_domain(const ellipdomain& domain, const wxString& tray_dir)
{
    // An imported domain's name must not choose where in the user's folders
    // a file is replaced.
    std::string record;
    // The name is tested before it becomes part of a path, and the record must be complete before
    // replace_file may touch an older export. One message serves all three failures.
    if (!domain_name_usable(domain.name) || !domain_record_text(domain, record) ||
        replace_file(domain_export_path(domain, tray_dir), " \n" + record + " END ") != replace_result::done) {
        newsbox(translated("could not open domain file for writing"));
        return false;
    }
    throwmsg(translated("wrote domain file named: ") + domain.name + translated(".els\n to keytray directory"), 4);
    return true;
}

// The strength test is reached only by a domain that passed the soundness test, at once or after
// get_point was run on d0. Each failure returns 0, so only the messages tell them apart.
int analyze_domain(ellipdomain& domain)
{
    if (!domain_test(domain)) {
        throwmsg(translated("Domain is not even sound!\nrecommended to delete domain!\ntry temporary fix!"), 10);
        if (!get_point(domain.d0, domain)) {
            throwmsg(translated("cannot fix!"), 4);
            return 0;
        }
        if (!domain_test(domain)) {
            throwmsg(translated("Could not fix!"), 4);
            return 0;
        }
    }
    if (!mov_test(domain)) {
        newsbox(translated("Domain seems sound\nbut failed crypto-strength test"));
        return 0;
    }
    newsbox(translated("Domain passed all Tests"));
    return 1;
}

wxString domain_params_caption()
{
    return translated("The Parameters of the selected Domain are:");
}

wxString domain_params_text(const ellipdomain& d)
{
    const wxString nl = translated("\n");
    return translated("Domain Name:   ") + d.name + nl + translated("CurvePar A: ") + hex_of(d.coeff_a) + nl +
           translated("CurvePar B: ") + hex_of(d.coeff_b) + nl + translated("Prime Module p: ") +
           hex_of(d.modul) + nl + translated("Galois Group order q: ") + hex_of(d.q_modul) + nl +
           translated("Start with primitive Point X0: ") + hex_of(d.d0.x) + nl + translated("and Y0: ") +
           hex_of(d.d0.y) + nl;
}

bool show_domain_params(const domainlist& list, int selected)
{
    if (!domain_index_valid(list, selected)) {
        throwmsg(translated("No domain selected!\nAborting"), 3);
        return false;
    }
    captioned_box(domain_params_caption(), domain_params_text(*list.items[selected]));
    return true;
}

wxString domain_list_path(const wxString& secrets)
{
    return secrets + translated("/ellipse_list.els");
}

// False covers two states: the list was not written, or it was written but its MAC was not. A
// caller must not take it to mean that the file is unchanged.
bool make_domains_permanent(const domainlist& list, const longnumber& key, const wxString& list_path)
{
    // A MAC over a file that was not written would vouch for a list nobody
    // checked: only a list wholly on disk gets one.
    if (!list.write_list(list_path) || !write_list_mac(key, list_path))
        return false;
    throwmsg(translated("Wrote new domains-file\nand secured it with MAC."), 2);
    return true;
}

int discard_domain_changes(domainlist& list, ellipdomain& current, const ellipdomain& stretch,
                           const longnumber& key, const wxString& list_path,
                           const domain_alarm_fn& alarm)
{
    wxString mac_path = translated("default");
    // The MAC is tried first, then the signature, and the alarm is asked only when both fail.
    // Acceptance by either of the latter writes a MAC, so that the next check can succeed here.
    if (check_mac_file(key, list_path, mac_path, translated("sha4"), translated("Uqvjhc_j8"), false)) {
        reload_list(list, list_path);
    } else if (check_maintainer_signature(list_path)) {
        write_list_mac(key, list_path);
        reload_list(list, list_path);
    } else {
        // Without a callback the answer is that of a closed alarm, which leads to the short list
        // below and not to acceptance of the file.
        const int answer = alarm ? alarm() : domain_alarm_closed;
        if (answer == domain_alarm_accept) {
            write_list_mac(key, list_path);
            reload_list(list, list_path);
        } else if (answer == domain_alarm_check_all) {
            throwmsg(translated("not implemented yet"), 2);
        } else {
            // Copies first: a caller may hand an entry of the list itself,
            // and the list is emptied before they go in.
            const ellipdomain keep_current(current), keep_stretch(stretch);
            list.clear();
            list.add(&keep_current, false);
            list.add(&keep_stretch, false);
            if (answer == domain_alarm_minilist) {
                ellipdomain big;
                big.set_stretchdom_1024();
                list.add(&big, false);
            }
        }
    }
    // This has to stay last: the short list above is built from the old value of current, which is
    // replaced here whichever branch ran.
    current.assign(ellipdomain());
    return domain_editor_no_domain;
}
