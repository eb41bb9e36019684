/*
 * Moves keys and domains from pickers, files and typed fields into the current key, the current
 * domain and the public lists. A picked key is taken as it is; for import and storing, the key's
 * domain is looked up by name first and the point is then tested against it. Import accepts the
 * current domain as well as the listed ones, storing only the listed ones. Import keeps a copy to
 * go back to and the domain load fills an object of its own, so a refusal leaves the earlier state
 * in place.
 */
#include "signing/key_handlers.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_test.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "keystore/key_fields.h"
#include "keystore/kid_usage.h"
#include "keystore/lists/list_store.h"
#include "keystore/pell_file.h"
#include "session/globals.h"
#include "signing/prove.h"

#include <sys/stat.h>

namespace {

bool same_number(const longnumber& a, const longnumber& b)
{
    return a.compare(b) == 0;
}

// The built-in domain of that name, if there is one.
bool builtin_named(const wxString& name, ellipdomain& out)
{
    // A new ellipdomain already carries a name to compare, so it is tried before any set call.
    // Each set call then overwrites d with the next candidate.
    ellipdomain d;
    if (d.name == name) {
        out.assign(d);
        return true;
    }
    if (d.set_stretchdom_253() && d.name == name) {
        out.assign(d);
        return true;
    }
    if (d.set_stretchdom_1024() && d.name == name) {
        out.assign(d);
        return true;
    }
    if (d.set_velmor_768_1() && d.name == name) {
        out.assign(d);
        return true;
    }
    return false;
}

} // namespace

// Compares the numbers and the base point's neutral mark but not the names; load_system_domain
// passes two domains already matched by name.
bool same_domain_numbers(const ellipdomain& a, const ellipdomain& b)
{
    return same_number(a.modul, b.modul) && same_number(a.coeff_a, b.coeff_a) &&
           same_number(a.coeff_b, b.coeff_b) && same_number(a.q_modul, b.q_modul) &&
           same_number(a.d0.x, b.d0.x) && same_number(a.d0.y, b.d0.y) &&
           a.d0.neutral == b.d0.neutral;
}

void adopt_picked_key(const ell_pubkey& work_key)
{
    // The ID is remembered as the default here, which import_key_file does not do.
    cur_pubkey.assign(&work_key);
    default_pubkey_name = cur_pubkey.id;
}

bool import_key_file(ell_pubkey& work_key, const wxString& path)
{
    // load_pell writes straight into work_key, so this copy is what each refusal below puts back.
    ell_pubkey saved;
    saved.assign(&work_key);
    if (!load_pell(work_key, path)) {
        work_key.assign(&saved);
        throwmsg(translated("Rejecting key!\naborting load."), 2);
        return false;
    }
    ellipdomain domain;
    if (!find_key_domain(work_key.domname, domain)) {
        work_key.assign(&saved);
        captioned_box(translated("Message"),
                      translated("key domain unknown\n will not load!\nresetting to last valid key"));
        return false;
    }
    if (!public_point_usable(work_key.a, domain)) {
        work_key.assign(&saved);
        captioned_box(translated("Message"), translated("key is incompatible with own domain\n will "
                                                        "not load!\nresetting to last valid key"));
        return false;
    }
    cur_pubkey.assign(&work_key);
    return true;
}

bool store_key(ell_pubkey& work_key, const wxString& id_field, const wxString& name_field,
               const wxString& domain_field, const wxString& ax, const wxString& ay)
{
    // Blanks are replaced before anything is looked up, so "my key" is checked and stored as
    // "my_key".
    wxString id = blanks_to_underscores(id_field);
    const wxString name = blanks_to_underscores(name_field);
    const wxString domname = blanks_to_underscores(domain_field);
    // Starting from the old point keeps its neutral mark; the coordinates are then read from the
    // fields.
    ellpoint point(work_key.a);
    const bool numbers = point.x.from_hex(ax) && point.y.from_hex(ay);
    // work_key takes the fields ahead of the checks and keeps them when the store is refused,
    // unlike in import_key_file.
    work_key.set(point, domname, id, name);

    ellipdomain domain;
    // A key whose domain is merely the current one is refused until that domain is in the list.
    if (domain_list.get_by_name(domain, domname) < 0) {
        throwmsg(translated("key domain doesn't match any in the ellipse portfolio\n\nCAN NOT "
                            "Validate Key, will not import !\n\nPlease import domain matching "
                            "key-domain first!"),
                 10);
        return false;
    }
    // The hex result is tested first, so a point with an unreadable coordinate never reaches the
    // curve test.
    if (!numbers || !public_point_usable(point, domain)) {
        captioned_box(translated("Message"),
                      translated("key is incompatible with own domain\n will not store!"));
        return false;
    }
    // The stored digits are the canonical form of the point, not the typed text.
    wxString x_hex, y_hex;
    if (!point.x.to_hex(x_hex, 0) || !point.y.to_hex(y_hex, 0))
        return false;
    const wxString problem =
        key_fields_problem(key_field_set::public_list, id, name, domname, x_hex, &y_hex);
    if (!problem.empty()) {
        newsbox(problem); // refused whole: a cut ID or name would name another key
        return false;
    }
    // Checked before appending, since otherwise one ID would stand for two keys.
    if (kid_usage(id, 1) != 0) {
        newsbox(id + translated("\nThis key ID is already in use \n Please import with changed "
                                "ID!\nnot importing!"));
        return false;
    }
    return append_public_key(id, name, domname, x_hex, y_hex);
}

bool load_system_domain(const wxString& path)
{
    if (path.empty())
        return false;
    // Counts characters before the conversion: 800 pass, 801 do not. The second limit counts the
    // bytes of the narrow form, which can be longer than the name.
    if (path.length() > domain_path_name_limit) {
        newsbox(translated("Domain file name is longer than 800 characters:\nnot loaded!"));
        return false;
    }
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    if (narrow.empty() || ::stat(narrow.c_str(), &st) != 0) {
        newsbox(translated("Error, File does not exist!\n do nothing"));
        return false;
    }
    if (narrow.size() > domain_path_narrow_limit) {
        newsbox(translated("Domain file path is longer than 1601 bytes:\nnot loaded!"));
        return false;
    }
    ellipdomain fresh;
    fresh.name = translated("empty");
    if (read_domfile(fresh, path) != 1) {
        newsbox(translated("The domain file was not read whole:\nthe current domain is kept."));
        return false;
    }
    ellpoint base(fresh.d0);
    const bool on_curve = !base.neutral && base.on_curve(fresh);
    wxString report = translated("Domain: ") + fresh.name +
                      wxString::Format(translated(" has Group order size \n of %i bytes"),
                                       int(fresh.q_modul.len));
    // A neutral or off-curve base point settles the refusal at once, so domain_test runs only when
    // the base point is on the curve.
    if (!on_curve || !domain_test(fresh)) {
        newsbox(report + translated("\n simple test failed: d0 is NOT! in elliptic curve!\n "
                                    "the current domain is kept."));
        return false;
    }
    // A curve of a known name with other numbers could be made to pass
    // someone's public point: refused.
    ellipdomain known;
    // The first place that knows the name fills known: the built-in domains, then the list, then
    // the current domain. A file using a listed name passes when all numbers agree and is refused
    // when, say, only q differs. A name found nowhere skips the comparison.
    if ((builtin_named(fresh.name, known) || domain_list.get_by_name(known, fresh.name) >= 0 ||
         (cur_domain.name == fresh.name && known.assign(cur_domain))) &&
        !same_domain_numbers(known, fresh)) {
        newsbox(translated("Domain: ") + fresh.name +
                translated("\nthis name belongs to a known domain with other numbers:\nrefused, "
                           "the current domain is kept."));
        return false;
    }
    cur_domain.assign(fresh);
    newsbox(report + translated("\n simple test: d0 is in elliptic curve!"));
    return true;
}
