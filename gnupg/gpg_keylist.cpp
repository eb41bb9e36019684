/*
 * Asks GnuPG for a key listing, turns its colon records into parallel arrays and publishes these
 * in the process-wide globals together with ready-made display lines. Each side, private or
 * public, takes the same path: list_raw runs GnuPG, parse_listing builds a parsed_side, and
 * take_side copies it into that side's arrays. Index i means the same key in all arrays of a side,
 * so they have to be replaced together.
 */
#include "gnupg/gpg_keylist.h"
#include "core/messages.h"
#include "core/translate.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "gnupg/gpg_status.h"

namespace {

// Colon-record positions (GnuPG's field numbers less one).
constexpr size_t f_length = 2, f_algo = 3, f_keyid = 4, f_text = 9;

// Records may be shorter than the position asked for; a missing field then reads as empty instead
// of indexing past the end.
wxString field(const std::vector<wxString>& f, size_t i)
{
    return i < f.size() ? f[i] : wxString();
}

bool list_raw(const wxString& option, wxArrayString& lines, const wxString& failure)
{
    wxArrayString in, out, err;
    gpg_argv argv{gpg_program(), option, "--with-colons"};
    if (option == "-K")
        argv.push_back("--fingerprint");
    argv.push_back("--fixed-list-mode");
    // The result is ignored on purpose: it is false when no line was printed, which is also what
    // an empty key ring gives. The exit status in gpg_process decides instead, and it has to be
    // read before another run resets it.
    gpg_run(argv, in, out, err, wxString());
    if (gpg_process.succeeded()) {
        lines = out;
        return true;
    }
    wxString msg = failure;
    for (size_t i = 0; i < err.GetCount() && i < 10; ++i)
        msg += "\n" + err[i];
    lines.Clear();
    throwmsg(msg, 20);
    return false;
}

struct parsed_side {
    wxArrayString ids, uids, algos, lens, fprs;
};

// One key per "sec" ("pub") record; its first "fpr" before the "uid" and its
// first "uid"; subkey records change nothing.
parsed_side parse_listing(const wxArrayString& lines, const wxString& key_record)
{
    parsed_side p;
    // True from a key record until its first "uid". For sec, fpr, uid A, uid B, ssb, fpr the
    // result is one key with the first fingerprint and uid A: uid B finds open false, and the last
    // fpr belongs to the subkey.
    bool open = false;
    bool in_subkey = false; // a subkey's fingerprint is not the key's
    for (const wxString& line : lines) {
        std::vector<wxString> f = colon_fields(line);
        const wxString& type = f[0];
        if (type == key_record) {
            p.lens.Add(field(f, f_length));
            p.algos.Add(gpg_algo_name(field(f, f_algo)));
            p.ids.Add(field(f, f_keyid));
            // Placeholders keep the five arrays equally long when a key has no "uid" or "fpr"
            // record; a later record overwrites them through Last().
            p.uids.Add(translated("empty"));
            p.fprs.Add(translated("empty"));
            open = true;
            in_subkey = false;
        } else if (type == "ssb" || type == "sub") {
            in_subkey = true;
        } else if (type == translated("fpr") && open && !in_subkey) {
            p.fprs.Last() = field(f, f_text);
        } else if (type == translated("uid") && open) {
            p.uids.Last() = field(f, f_text);
            open = false;
        }
    }
    return p;
}

wxArrayString key_lines(const parsed_side& p)
{
    wxArrayString lines;
    for (size_t i = 0; i < p.ids.GetCount(); ++i)
        lines.Add(gpg_key_line(p.ids[i], p.algos[i], p.lens[i], p.uids[i]));
    return lines;
}

// Stores one side's listing; the selected key id follows the selected index.
int take_side(const parsed_side& p, wxArrayString& ids, wxArrayString& uids, wxArrayString& algos,
              wxArrayString& lens, wxArrayString& lines, int sel_index, wxString& sel_keyid)
{
    ids = p.ids;
    uids = p.uids;
    algos = p.algos;
    lens = p.lens;
    lines = key_lines(p);
    // With 3 keys, indexes 0 to 2 update the key id; -1 or an index past the end leaves sel_keyid
    // as it was.
    if (sel_index >= 0 && size_t(sel_index) < ids.GetCount())
        sel_keyid = ids[size_t(sel_index)];
    return int(ids.GetCount());
}

} // namespace

int splitstring(const wxString& text, wxArrayString& items, wxUniChar separator)
{
    items.Clear();
    wxString cur;
    for (wxUniChar c : text) {
        if (c == separator) {
            // Skips empty pieces: "a,,b," split at a comma gives "a" and "b" and returns 2.
            if (!cur.empty())
                items.Add(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        items.Add(cur);
    return int(items.GetCount());
}

wxString gpg_algo_name(const wxString& code)
{
    if (code == translated("1"))
        return translated("RSA");
    if (code == translated("17"))
        return translated("DSA");
    if (code == translated("16"))
        return translated("elGamal(no sig)");
    if (code == translated("20"))
        return translated("elGamal");
    return code;
}

wxString gpg_key_line(const wxString& keyid, const wxString& algo, const wxString& len,
                      const wxString& uid)
{
    // The last eight characters are shown, so 0123456789ABCDEF appears as 89ABCDEF; shorter ids
    // stay whole.
    wxString shown = keyid.length() > 8 ? keyid.Right(8) : keyid;
    return shown + translated("   ") + algo + translated(" ") + len + translated("   ") + uid;
}

bool gpg_list_secret_raw(wxArrayString& lines)
{
    return list_raw("-K", lines, translated("Error: \ncould not get private Keylist!\n\n"));
}

bool gpg_list_public_raw(wxArrayString& lines)
{
    return list_raw("-k", lines, translated("Error: \ncould not get public Keylist!\n\n"));
}

int get_privkeylist()
{
    wxArrayString lines;
    if (!gpg_list_secret_raw(lines)) {
        newsbox(translated("Error in get privkeylist"));
        return -1;
    }
    const parsed_side p = parse_listing(lines, translated("sec"));
    // Fingerprints are stored for the private side alone, outside take_side; get_pubkeylist drops
    // the ones it parsed.
    priv_fprs = p.fprs;
    return take_side(p, priv_keyids, priv_uids, priv_algos, priv_keylens, priv_keylines, sel_priv_index,
                     sel_priv_keyid);
}

int get_pubkeylist()
{
    wxArrayString lines;
    if (!gpg_list_public_raw(lines)) {
        newsbox(translated("Error in get pubkeylist"));
        return -1;
    }
    const parsed_side p = parse_listing(lines, translated("pub"));
    return take_side(p, pub_keyids, pub_uids, pub_algos, pub_keylens, pub_keylines, sel_pub_index,
                     sel_pub_keyid);
}
