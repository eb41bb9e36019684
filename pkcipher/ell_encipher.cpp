// "Do Encipher": one file enciphered for a public key.
#include "pkcipher/ell_encipher.h"

#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/cap/nada_cap.h"
#include "filecipher/formats/appended.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/modes/stream_common.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/pk_questions.h"
#include "session/session_state.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <wx/filename.h>

namespace {

// Empty unless set_ephemeral_scalar_hook was called; while it is set, it supplies the scalar k in
// place of the random draw.
ephemeral_scalar_hook scalar_hook;

// A request's cipher index is a position in this list, so index 3 means "aes". Reordering the
// names would change what existing indexes select.
const char* const choice_names[encipher_cipher_count] = {
    "Tolvas_l", "Tolvas_lb", "Tolvas_lc", "aes", "threefish", "G_wrb_8y", "F_cnt_1c", "F_cnt_1d", "flightx", "chimera",
};

// A coordinate field: hex digits only, blanks around them allowed.
bool parse_coordinate(const wxString& text, longnumber& value)
{
    // Works on a trimmed copy: " 1F " is read as 1F, while "0x1F", "1 F" and an empty field are
    // refused.
    wxString t = text;
    t.Trim(true).Trim(false);
    if (t.empty())
        return false;
    for (wxUniChar c : t) {
        const wxUniChar::value_type v = c.GetValue();
        if (!((v >= '0' && v <= '9') || (v >= 'a' && v <= 'f') || (v >= 'A' && v <= 'F')))
            return false;
    }
    return value.from_hex(t);
}

wxString absolute_path(const wxString& path)
{
    wxFileName fn(path);
    // A relative path is resolved against the current directory once, so later steps do not depend
    // on that directory staying the same.
    if (!fn.IsAbsolute())
        fn.MakeAbsolute();
    return fn.GetFullPath();
}

// The header's capped form: [salt][primer][header XOR keystream]. The key
// text is wiped here once it has been used.
encipher_result cap_header(wxString& key_text, bool legacy, const ell_pubkey& recipient,
                           const std::vector<unsigned char>& header, std::string& out)
{
    // The word itself selects the way the key is made: "intrinsic" derives it from the recipient's
    // public key without a salt, and any other text is stretched with a fresh salt. The text must
    // match exactly.
    const bool intrinsic = key_text == intrinsic_cap_word();
    longnumber salt, counter, cap_key;
    counter.set_secret(true);
    cap_key.set_secret(true);
    out.clear();
    if (!intrinsic) {
        salt.makerandom(int(cap_salt_length));
        out.append(reinterpret_cast<const char*>(salt.digits), cap_salt_length);
    }
    counter.makerandom(int(cap_primer_length));
    // The salt and primer stand unenciphered ahead of the header, because the reader needs them to
    // derive the same key and keystream.
    out.append(reinterpret_cast<const char*>(counter.digits), cap_primer_length);
    if (intrinsic) {
        if (!cap_prep_pubkey(recipient, counter, cap_primer_bytes, cap_key, cap_key_bytes)) {
            wipe_text(key_text);
            throwmsg(translated("could not determine cap key \nfrom public key\nAborting."), 10);
            return encipher_result::cap_failed;
        }
    } else {
        ellipdomain stretch;
        stretch.set_stretchdom_1024();
        const bool ok = cap_prep(key_text, salt, counter, cap_primer_bytes, cap_key, stretch, cap_rounds,
                                 cap_key_bytes, legacy);
        wipe_text(key_text);
        if (!ok) {
            throwmsg(translated("Error in legacy cap preparation!\naborting!"), 5);
            return encipher_result::cap_failed;
        }
    }
    // Both branches arrive here. For the intrinsic word this is the wipe itself; a typed key was
    // already wiped before its result was tested, so that a failure does not leave it behind.
    wipe_text(key_text);
    cap_keystream stream(cap_key, counter);
    // Marks where the header begins, so that the keystream covers only the header and leaves the
    // prefix readable. For an intrinsic cap, start equals cap_primer_length.
    const size_t start = out.size();
    out.append(reinterpret_cast<const char*>(header.data()), header.size());
    if (!stream.apply(reinterpret_cast<unsigned char*>(&out[start]), header.size())) {
        throwmsg(translated("Alert, keydevelop failed for cap!"), 5);
        return encipher_result::cap_failed;
    }
    cap_key.clear();
    counter.clear();
    return encipher_result::done;
}

} // namespace

wxString encipher_cipher_name(int index)
{
    // An index outside the list, such as the -1 wx gives for no selection, yields an empty name
    // instead of a read past the array.
    if (index < 0 || index >= encipher_cipher_count)
        return wxString();
    return translated(choice_names[index]);
}

void set_ephemeral_scalar_hook(ephemeral_scalar_hook hook)
{
    // Passing an empty function brings back the random draw.
    scalar_hook = std::move(hook);
}

wxString run_tag()
{
    longnumber tag;
    tag.makerandom(6);
    wxString hex;
    tag.to_hex(hex, 0);
    return hex;
}

// Every check and question comes before the first file is made, so those refusals leave nothing on
// disk. plain_path and recipient_domain are outputs filled on the way; after an early return they
// may be set although no cipher was written.
encipher_result elliptic_encipher_file(const encipher_request& rq, wxString& plain_path,
                                       ellipdomain& recipient_domain)
{
    if (!ensure_armed())
        return encipher_result::not_armed;

    plain_path = rq.plain_path;
    if (plain_path.empty() || !regular_file_exists(plain_path)) {
        throwmsg(translated("file to encipher does not exist!\nDo Nothing."), 3);
        return encipher_result::no_file;
    }
    plain_path = absolute_path(plain_path);

    const wxString cipher_name = encipher_cipher_name(rq.cipher_index);
    const ell_cipher_row* row = ell_cipher_row_of(cipher_name);
    if (!row) {
        newsbox(translated("No algorithm specified! \nAborting."));
        return encipher_result::no_cipher;
    }

    // The field's caption or nothing is no name, and a bare name sits beside
    // the document: a typed path gets what a chosen one gets.
    const wxString output = cipher_output_for(rq.output_path, plain_path);
    // The finished cipher is renamed onto the output name, so the same file in both places would
    // cost the user the document.
    if (same_file(output, plain_path)) {
        throwmsg(translated("The output would replace the input file!\nAborting."), 5);
        return encipher_result::is_input;
    }

    wxString folder;
    wxFileName::SplitPath(plain_path, &folder, nullptr, nullptr, wxPATH_NATIVE);
    // The run tag no longer names the metainfo temporary, but is still drawn:
    // every later draw of the pool stays where it was.
    (void)run_tag();

    // The current domain takes precedence over a list entry of the same name, as in the
    // sign-and-encipher dialog.
    if (rq.domain_name == cur_domain.name)
        recipient_domain.assign(cur_domain);
    else if (domain_list.get_by_name(recipient_domain, rq.domain_name) < 0) {
        newsbox(translated("Adressee's Key Domain is not known 8-O\n->Must import proper Domain first!"));
        return encipher_result::unknown_domain;
    }

    // The recipient point from the two fields, with the import check's tests.
    ell_pubkey target;
    // The stored record is only the starting point. Its domain name and coordinates are replaced
    // by those of the request, so the values in the fields decide which point is used.
    if (rq.recipient)
        target.assign(rq.recipient);
    target.domname = rq.domain_name;
    target.a.neutral = 0;
    // Both coordinates must parse before accept tests the whole key, which needs the domain name
    // and the cleared neutral flag set above.
    if (!parse_coordinate(rq.ax, target.a.x) || !parse_coordinate(rq.ay, target.a.y) || !target.accept(false)) {
        pk_message_box("Message", translated("Public key is incompatible with current domain\n will not encipher"));
        return encipher_result::bad_point;
    }

    ell_header header;
    // Without a recipient record the ID is empty, which is_header_token refuses, so such a request
    // ends as bad_header.
    header.key_id = rq.recipient ? rq.recipient->id : wxString();
    header.domain_name = recipient_domain.name;
    header.cipher_name = cipher_name;
    // The real coordinates are not known yet. "0" passes the coordinate test, so an unusable key
    // ID or domain name is found before the user is asked anything; the full check follows once
    // the point is computed.
    header.bx = header.by = "0";
    const header_fault early = check_ell_header(header);
    if (early == header_fault::key_id || early == header_fault::domain_name) {
        throwmsg(translated("Key ID or domain name cannot stand in a cipher header!\n will not encipher"), 5);
        return encipher_result::bad_header;
    }

    // A file of that name is replaced only after a yes; a no says nothing more.
    if (!may_write_cipher(rq.parent, output))
        return encipher_result::declined;

    // The cap key is asked for before anything is computed or written.
    wxString cap_text = intrinsic_cap_word();
    bool legacy = false;
    // Without a cap the question is skipped. Any answer but 1 ends the run, and the text is wiped
    // first.
    if (rq.nada_cap && ask_cap_key(rq.parent, translated("cipher will be NADA-Capped, give NADA-Cap key!"),
                                   cap_text, legacy) != 1) {
        wipe_text(cap_text);
        throwmsg(translated("Aborted, do nothing!"), 3);
        return encipher_result::cap_aborted;
    }

    // k, R = k G (its x is the body key) and the header point k A.
    longnumber k;
    k.set_secret(true);
    if (scalar_hook)
        scalar_hook(k, recipient_domain.q_modul);
    else
        k.makerandom_below(recipient_domain.q_modul);
    // Each multiplication gets its own copy of the scalar, so the second does not depend on what
    // the first leaves in k.
    longnumber k2(k);
    k2.set_secret(true);
    ellpoint r(recipient_domain.d0);
    r.x.set_secret(true);
    ellpoint::kmult(r, k, recipient_domain, 1);
    ellpoint v(target.a);
    ellpoint::kmult(v, k2, recipient_domain, 1);
    // Both scalars are cleared as soon as the points exist: whoever knows k can compute the body
    // key from the base point alone.
    k.clear();
    k2.clear();
    secure_bytes body_key;
    // The key bytes are taken before r.x is cleared on the next line. A neutral point has no
    // usable x, so it counts as a failure.
    const bool have_key = !r.neutral && ell_body_key(r.x, body_key);
    r.x.clear();
    if (!have_key || v.neutral) {
        throwmsg(translated("encipherin failed"), 2);
        return encipher_result::not_written;
    }

    if (!set_header_point(header, v) || check_ell_header(header) != header_fault::none) {
        throwmsg(translated("Key ID or domain name cannot stand in a cipher header!\n will not encipher"), 5);
        return encipher_result::bad_header;
    }
    const wxString text = ell_header_text(header);
    std::string head;
    if (rq.nada_cap) {
        const std::vector<unsigned char> plain_head = ell_header_cap_bytes(text);
        // Tested on the uncapped bytes, before the key is derived. The cap text has to be wiped
        // here because cap_header, which otherwise does it, is not reached.
        if (plain_head.size() > cap_header_limit) {
            wipe_text(cap_text);
            throwmsg(translated("Header too long for a NADA cap!\n will not encipher"), 5);
            return encipher_result::bad_header;
        }
        // An "intrinsic" cap is keyed from the stored record, as the decapper
        // derives it from its own key.
        const encipher_result capped =
            cap_header(cap_text, legacy, rq.recipient ? *rq.recipient : target, plain_head, head);
        if (capped != encipher_result::done)
            return capped;
    } else {
        head = ell_header_bytes(text);
    }

    // The metainfo block: random lead, name token, padding that grows with the file.
    unsigned char lead[metainfo_lead_length];
    draw_metainfo_lead(lead);
    // Two bytes make a number from 0 to 65535, which scales the padding that grows with the file
    // length.
    const unsigned r16 = unsigned(random_pool.getbyte()) * 256u + unsigned(random_pool.getbyte());
    uint64_t length = 0;
    {
        stream_input in;
        // If the document cannot be opened here, length stays 0 and the padding is r8 blanks; the
        // inner block closes the stream before the enciphering starts.
        if (in.open(plain_path))
            length = in.length();
    }
    const unsigned r8 = unsigned(random_pool.getbyte());
    const std::string meta =
        metainfo_block(lead, metainfo_name_token(plain_path), padding_blanks(r16, length, r8, metainfo_divisor));
    secure_wipe(lead, sizeof lead);

    work_file cipher_file, meta_file;
    // The work file starts with the header, and encipher_append adds the body behind it. The
    // output name is not taken until rename_to.
    if (!cipher_file.make(output, &head)) {
        throwmsg(translated("could not create the cipher file\nAborting."), 5);
        return encipher_result::not_written;
    }
    // Named after the plain file, whose name it holds: the next encipherment
    // of that file finds what a killed one left.
    if (!meta_file.make(folder + "/" + translated("s2nd_") + wxFileName(plain_path).GetFullName(), &meta)) {
        throwmsg(translated("encipherin failed"), 2);
        return encipher_result::not_written;
    }
    // Copied before the file is removed, because the message further down still has to name it.
    const wxString meta_file_name = meta_file.name();
    // The metainfo file is passed ahead of the document, since read_metainfo expects its block at
    // the start of the plain text.
    const bool ok = encipher_append(cipher_file.name(), meta_file.name(), plain_path, body_key.data(),
                                    int(body_key.size()), row->p, row->r, row->h, 1, row->cipher, true);
    // Removed whether or not the enciphering succeeded, and before the rename, so that a temporary
    // that stays behind is reported without the output having been replaced.
    const bool meta_removed = meta_file.remove();
    body_key.wipe();
    if (ok && !meta_removed) {
        throwmsg(translated("could not remove the temporary file\n") + meta_file_name +
                     translated("\nit holds the plain file's name\nAborting."),
                 5);
        return encipher_result::not_written;
    }
    // The rename is tried only after a successful run, so a failed one leaves an existing file of
    // that name as it was.
    if (!ok || !cipher_file.rename_to(output)) {
        throwmsg(translated("encipherin failed"), 2);
        return encipher_result::not_written;
    }
    throwmsg(translated("enciphered"), 2);
    return encipher_result::done;
}
