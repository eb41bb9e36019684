/*
 * Plays the recipient for the tests: it draws a key pair, then reads a cipher file back in stages,
 * first the header, then the body key from the header's point and the secret, then the appended
 * body. An early return leaves ok false and puts the stage that stopped it in why, so a failed
 * test can print it. The session object works on the global login flag and activity time, not on
 * state of its own.
 */
#include "tests/pkcipher/pk_test_util.h"

#include "ecc/curve/ellpoint.h"
#include "ecc/cap/nada_cap.h"
#include "filecipher/formats/appended.h"
#include "keystore/globals.h"
#include "pkcipher/cipher_formats.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/support/test_util.h"

#include <cstring>
#include <wx/filename.h>

test_recipient make_recipient(const ellipdomain& dom, const wxString& id)
{
    test_recipient r;
    r.d.set_secret(true);
    r.d.makerandom_below(dom.q_modul);
    ellpoint a(dom.d0);
    longnumber k(r.d);
    ellpoint::kmult(a, k, dom, 1);
    r.pub.set(a, dom.name, id, "Test Recipient");
    return r;
}

test_restore restore_for_test(const std::string& cipher_path, const test_recipient& who, ellipdomain dom,
                              const std::string& cap_key, bool legacy, const std::string* key_override)
{
    test_restore out;
    const std::string file = read_bytes(cipher_path);
    if (cap_key.empty()) {
        const size_t at = file.find("X:");
        if (at == std::string::npos) {
            out.why = "no end mark";
            return out;
        }
        // The end mark belongs to the header: with "X:" found at 300 the header is 302 bytes long
        // and the body starts at byte 302.
        out.header = file.substr(0, at + 2);
        out.body_offset = at + 2;
    } else {
        const std::string snippet = cipher_path + ".snip";
        int offset = 0;
        if (!decap_file(wxString::FromUTF8(cap_key), cipher_path, snippet, "X:", who.pub.a, offset, false, true,
                        legacy)) {
            out.why = "decap failed";
            return out;
        }
        out.header = read_bytes(snippet);
        std::remove(snippet.c_str());
        out.body_offset = size_t(offset);
    }
    ell_header_tokens t;
    if (scan_ell_header(out.header, t) != 5) {
        out.why = "header does not scan: " + out.header;
        return out;
    }
    if (t.domain_name != std::string(dom.name.utf8_str())) {
        out.why = "domain " + t.domain_name;
        return out;
    }
    longnumber x, y;
    x.from_hex(t.bx);
    y.from_hex(t.by);
    ellpoint v(x, y), r;
    secure_bytes key;
    // A given key takes the place of the point computation, so who.d plays no part in the
    // decipherment then.
    if (key_override) {
        key.resize(key_override->size());
        std::memcpy(key.data(), key_override->data(), key_override->size());
    } else if (!ell_body_point(v, who.d, dom, r) || !ell_body_key(r.x, key)) {
        out.why = "no body key";
        return out;
    }
    const ell_cipher_row* row = ell_cipher_row_of(t.cipher_name);
    if (!row) {
        out.why = "cipher " + t.cipher_name;
        return out;
    }
    wxString restored;
    if (!decipher_appended(uint32_t(out.body_offset), cipher_path, restored, key.data(), int(key.size()), row->p,
                           row->r, row->h, 1, t.cipher_name, false)) {
        out.why = "body does not decipher";
        return out;
    }
    out.name = std::string(wxFileName(restored).GetFullName().utf8_str());
    out.bytes = read_bytes(std::string(restored.fn_str()));
    out.ok = true;
    return out;
}

armed_session::armed_session()
{
    logged_in = 1;
    last_activity_time = session_now();
}

armed_session::~armed_session()
{
    // Clears the flag whatever it was before, so of two nested objects the inner one already ends
    // the session.
    logged_in = 0;
}
