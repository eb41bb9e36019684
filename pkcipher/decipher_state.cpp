/*
 * Fills a decipher_state step by step: the plain header is read into its header members, a private
 * key is loaded from the store, and work_domain is set to the curve to compute on. The functions
 * share cur_privkey, cur_domain and domain_list with the session, and loading a key changes
 * cur_privkey for the whole session. Reading a header, loading a key and use_key_domain each write
 * work_domain, so the last call counts. Call use_key_domain last, before the header's point is
 * multiplied.
 */
#include "pkcipher/decipher_state.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/formats/header_files.h"
#include "keystore/load_by_id.h"
#include "pkcipher/cipher_formats.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <sys/stat.h>
#include <vector>
#include <wx/filename.h>

decipher_state::decipher_state()
{
    // The secret mark is set before any key digits can enter the number.
    body_key.set_secret(true);
}

decipher_state::~decipher_state()
{
    body_key.clear();
}

void refuse_long_path()
{
    newsbox(translated("Alert! Filename excessively long\n truncating!\nmust check for malicious attack!"));
}

bool guard(decipher_state& s)
{
    // request_close may close the dialog that owns the state, so callers return at once on false.
    if (ensure_armed())
        return true;
    if (s.request_close)
        s.request_close();
    return false;
}

wxString absolute_path(const wxString& path)
{
    // An empty field stays empty; made absolute, it would name the working folder.
    if (path.empty())
        return path;
    wxFileName name(path);
    if (!name.IsAbsolute())
        name.MakeAbsolute();
    return name.GetFullPath();
}

void use_key_domain(decipher_state& s)
{
    // The current domain is compared by name first, which spares the list lookup and works even if
    // the list lacks it.
    if (cur_privkey.domname == cur_domain.name) {
        s.work_domain.assign(cur_domain);
        return;
    }
    if (domain_list.get_by_name(s.work_domain, cur_privkey.domname) >= 0)
        return;
    throwmsg(translated("unknown key domain\ncannot decipher!\ndesperately trying with default!"), 7);
    // This is only a guess, so derive_body_key still tests the header's point against this domain.
    s.work_domain.assign(cur_domain);
}

bool read_header_of(decipher_state& s, const wxString& file)
{
    ell_header_tokens t;
    // A missing, special or unreadable file has no header (and is never read).
    const int fields = read_ell_header_file(file, t);
    // Four fields are key ID, domain and the two coordinates; a fifth is the cipher name. With
    // fewer than four the state keeps its former values.
    if (fields < 4)
        return false;
    if (fields == 4) {
        newsbox(translated("could not read Algorithm specifier\ntrying Csqdjv_3_7 as default"));
        s.header_algo = translated("Csqdjv_3_7");
    } else {
        s.header_algo = token_text(t.cipher_name);
    }
    s.header_cipher = find_cipher(s.header_algo);
    s.header_kid = token_text(t.key_id);
    if (s.header_kid == translated("xxx"))
        newsbox(translated("Hidden recipient key ID in cipher!\n You must select presumed private key."));
    s.header_domain = token_text(t.domain_name);
    // An unknown domain does not end the reading. The curve test below then runs on work_domain as
    // it stands and decides.
    if (s.header_domain == cur_domain.name)
        s.work_domain.assign(cur_domain);
    else if (domain_list.get_by_name(s.work_domain, s.header_domain) < 0)
        throwmsg(translated("unknown or hidden key domain\nmay not be able to decipher!"), 3);
    // A coordinate without hex digits must not keep the previous header's value.
    s.header_point.x.clear();
    s.header_point.y.clear();
    s.header_point.x.from_hex(token_text(t.bx));
    s.header_point.y.from_hex(token_text(t.by));
    // The header gives plain coordinates, so a neutral flag left from an earlier header must not
    // survive.
    s.header_point.neutral = 0;
    if (s.header_point.on_curve(s.work_domain))
        return true;
    newsbox(translated("B not in elliptic curve\nmust load other domain!"));
    return false;
}

bool read_cipher_header(decipher_state& s, wxString file)
{
    if (!guard(s))
        return false;
    if (file.length() > cipher_path_limit) {
        refuse_long_path();
        return false;
    }
    return read_header_of(s, file);
}

bool load_private_key(decipher_state& s, wxString id)
{
    if (!guard(s))
        return false;
    std::vector<std::string> fields;
    int failed = -1;
    switch (look_up_record(key_list::private_keys, decipher_key_reader, id, fields, failed)) {
    case record_lookup::not_unlocked:
    case record_lookup::not_found:
        newsbox(translated("Key read Error!"));
        return false;
    case record_lookup::found:
    case record_lookup::field_missing:
        // A record with a missing field goes on from here: privkey_from_record gets the failed
        // index and decides whether loading stops.
        break;
    }
    wxString name, domain_name;
    longnumber d(8);
    d.set_secret(true);
    if (!privkey_from_record(fields, failed, "DomainName read Error!", name, domain_name, d))
        return false;

    s.work_privkey.d.set_secret(true);
    s.work_privkey.set(d, domain_name, id, name);
    // The key's own domain: a key is never labelled with the header's.
    bool domain_known = true;
    if (domain_name == cur_domain.name) {
        s.work_domain.assign(cur_domain);
    } else if (domain_list.get_by_name(s.work_domain, domain_name) < 0) {
        throwmsg(translated("unknown key domain\ncannot decipher!"), 3);
        // The key is still loaded and the function returns true, but without a curve d*G cannot be
        // computed, so both public points become neutral below.
        domain_known = false;
    }
    cur_privkey.d.set_secret(true);
    cur_privkey.set(d, domain_name, id, name);
    cur_privkey.d.setsize(1);
    if (domain_known) {
        // The point starts as the domain's base point, and kmult turns it into d*G in place. The
        // copy k of the secret number is wiped right after use.
        ellpoint a(s.work_domain.d0);
        longnumber k(d);
        k.set_secret(true);
        ellpoint::kmult(a, k, s.work_domain, 1);
        k.clear();
        cur_privkey.a.assign(a);
        s.work_privkey.a.assign(a);
    } else {
        cur_privkey.a.set_neutral();
        s.work_privkey.a.set_neutral();
    }
    d.clear();
    throwmsg(translated("sucessfully selected appropriate private key."), 3);
    default_privkey_name = id;
    return true;
}
