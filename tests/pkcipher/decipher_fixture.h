#pragma once
// What the decipher tests share: a recipient key made the current key in an
// armed session, a writer of elliptic cipher files built from the format
// pieces (header, cap, metainfo block, appended body), scripted answers to
// the cap question and the yes/no question, and a look at a folder.
#include "bignum/longnumber.h"
#include "core/secure_memory.h"
#include "ecc/globals.h"
#include "ecc/cap/nada_cap.h"
#include "filecipher/formats/appended.h"
#include "filecipher/cipher_tables.h"
#include "keystore/globals.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/decipher_state.h"
#include "pkcipher/ell_encipher.h"
#include "tests/support/scripted_asker.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

inline wxString wide(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

// Names in a folder, sorted.
inline std::vector<std::string> entries(const std::string& dir)
{
    const std::set<std::string> names = folder_names(dir);
    return std::vector<std::string>(names.begin(), names.end());
}

// A key pair on cur_domain with a scalar nobody knows.
struct key_pair {
    longnumber d{8};
    ellpoint a;
    wxString id;
    explicit key_pair(const wxString& key_id = "rcpt_01") : id(key_id)
    {
        d.set_secret(true);
        d.makerandom_below(cur_domain.q_modul);
        a.assign(cur_domain.d0);
        longnumber k(d);
        ellpoint::kmult(a, k, cur_domain, 0);
    }
    // Makes this the current private key.
    void use() const
    {
        cur_privkey.set(d, cur_domain.name, id, "Rita Recipient");
        cur_privkey.a.assign(a);
    }
};

// An armed session (the guard passes) whose current key is restored after.
struct decipher_session {
    decipher_session()
    {
        logged_in = 1;
        last_activity_time = session_now();
    }
    ~decipher_session()
    {
        logged_in = 0;
        ell_privkey placeholder;
        cur_privkey.assign(placeholder);
        reset_pk_seams();
    }
};

struct cipher_options {
    wxString algo = "aes";
    wxString cap;          // "" uncapped, "intrinsic", or a password
    bool legacy = false;
    wxString kid = "rcpt_01";
    size_t blanks = 5;
    const ellpoint* header_point = nullptr; // written instead of k*A
    std::string stored_token;               // written instead of the file's own name token
};

// An elliptic cipher file for point a on cur_domain, written as the writer
// lays it out. scratch: a folder for the metainfo file.
inline bool write_cipher_file(const std::string& plain, const std::string& cipher, const ellpoint& a,
                              const std::string& scratch, const cipher_options& o = cipher_options())
{
    ellipdomain dom;
    dom.assign(cur_domain);
    longnumber k(8);
    k.makerandom_below(dom.q_modul);
    ellpoint v(a), r(dom.d0);
    longnumber k1(k), k2(k);
    ellpoint::kmult(v, k1, dom, 0);
    ellpoint::kmult(r, k2, dom, 0);
    if (o.header_point)
        v.assign(*o.header_point);
    ell_header h{o.kid, dom.name, "", "", o.algo};
    if (!set_header_point(h, v))
        return false;
    const wxString text = ell_header_text(h);
    std::string head;
    if (o.cap.empty()) {
        head = ell_header_bytes(text);
    } else {
        const std::vector<unsigned char> bytes = ell_header_cap_bytes(text);
        std::vector<unsigned char> out;
        if (!cap_head(o.cap, a, o.legacy, bytes.data(), bytes.size(), out))
            return false;
        head.assign(out.begin(), out.end());
    }
    write_bytes(cipher, head);
    secure_bytes key;
    if (!ell_body_key(r.x, key))
        return false;
    unsigned char lead[metainfo_lead_length];
    draw_metainfo_lead(lead);
    const wxString token = o.stored_token.empty() ? metainfo_name_token(wide(plain)) : wide(o.stored_token);
    std::string meta = metainfo_block(lead, token, o.blanks);
    if (!o.stored_token.empty()) {
        // Raw bytes (invalid UTF-8 among them) go in as they are.
        meta = std::string(reinterpret_cast<const char*>(lead), metainfo_lead_length) + " fnam: " + o.stored_token +
               std::string(o.blanks, ' ') + " X:";
    }
    const std::string meta_path = scratch + "/meta";
    write_bytes(meta_path, meta);
    const ell_cipher_row* row = ell_cipher_row_of(o.algo);
    if (!row)
        return false;
    return encipher_append(wide(cipher), wide(meta_path), wide(plain), key.data(), int(key.size()), row->p, row->r,
                           row->h, 1, o.algo, false);
}

// Scripted answers of the cap question (key text, legacy; "" for Abort);
// the common questions go to the scripted user.
struct scripted_answers {
    scripted_asker user;
    std::deque<std::pair<wxString, bool>> caps;
    std::vector<std::string> cap_shown; // the key text each cap question showed
    void install()
    {
        pk_seams().cap_question = [this](wxWindow*, const wxString&, wxString& key, bool& legacy) {
            cap_shown.push_back(key.utf8_string());
            if (caps.empty() || caps.front().first.empty()) {
                if (!caps.empty())
                    caps.pop_front();
                key.clear();
                return 0;
            }
            key = caps.front().first;
            legacy = caps.front().second;
            caps.pop_front();
            return 1;
        };
    }
};

// The plain bytes of a test file of n bytes.
inline std::string plain_bytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = 2463534242u + seed;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = char(x >> 24);
    }
    return s;
}

// The same through the writer of "Do Encipher" (cipher choice index; cap ""
// for none). The cap question's answer is put first in answers.
inline bool encipher_with_writer(const std::string& plain, const std::string& cipher, const key_pair& k, int index,
                                 const wxString& cap, bool legacy, scripted_answers& answers)
{
    ell_pubkey recipient(k.a, cur_domain.name, k.id, "Rita Recipient");
    encipher_request rq;
    rq.plain_path = wide(plain);
    rq.output_path = wide(cipher);
    rq.cipher_index = index;
    rq.domain_name = cur_domain.name;
    longnumber x(k.a.x), y(k.a.y);
    x.to_hex(rq.ax, 0);
    y.to_hex(rq.ay, 0);
    rq.nada_cap = !cap.empty();
    rq.recipient = &recipient;
    if (!cap.empty())
        answers.caps.push_front({cap, legacy});
    wxString used = rq.plain_path;
    ellipdomain dom;
    return elliptic_encipher_file(rq, used, dom) == encipher_result::done;
}
