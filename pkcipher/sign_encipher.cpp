/*
 * Signs a document with the current private key and enciphers signature and document together for
 * one recipient. After the checks, the signature file and the document are joined into a compound,
 * a metainfo block goes in front, and the result is enciphered under a key made from a random
 * scalar k. A header carrying the matching curve point, capped on request, is then put before the
 * enciphered body to form the output. Each stage reads the work file of the stage before it, which
 * is removed once its content has been carried on. The signing key, the domains and the random
 * bytes come from shared globals.
 */
#include "pkcipher/sign_encipher.h"
#include "core/files/temporary_files.h"
#include "core/files/regular_files.h"

#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "core/files/file_reader.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/cap/nada_cap.h"
#include "ecc/sign/signature_file.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/encipher_file.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/formats/splice.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/filename.h>

namespace {

// Uses lstat, so a symbolic link counts as present even when its target does not exist.
bool is_there(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    struct stat st;
    return !narrow.empty() && ::lstat(narrow.c_str(), &st) == 0;
}

// True when the file is gone afterwards.
bool remove_file(const wxString& path)
{
    const std::string narrow = narrow_file_name(path);
    return !narrow.empty() && (::unlink(narrow.c_str()) == 0 || errno == ENOENT);
}

// The domain a key names: cur_domain for its name, else the list's entry.
bool domain_named(const wxString& name, ellipdomain& out)
{
    // cur_domain is looked at first, so its present values win over a list entry of the same name.
    if (name == cur_domain.name) {
        out.assign(cur_domain);
        return true;
    }
    return domain_list.get_by_name(out, name) >= 0;
}

// The recipient's point as every public key is checked, on the cipher domain.
bool point_usable(const ell_pubkey& key, ellipdomain& domain)
{
    return public_point_usable(key.a, domain);
}

wxString quoted(const wxString& text)
{
    return "\"" + text + "\"";
}

// The signature file of the run, from the moment it is written: removed on
// every way out (on success it is already folded into the compound).
struct signature_file_guard {
    wxString path;
    bool written = false;
    ~signature_file_guard()
    {
        if (written)
            remove_file(path);
    }
};

// Unlike folder_without_separator, this keeps the slash of the root: /a.txt gives "/", and joined
// then makes /s1 and not //s1.
wxString folder_of_path(const wxString& path)
{
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND)
        return wxString();
    return slash == 0 ? wxString("/") : path.Left(size_t(slash));
}

wxString joined(const wxString& folder, const wxString& name)
{
    return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}

// The work file's ending (work_file: base + ".~quorvant<d>").
const size_t work_ending = temporary_name(std::string(), 0).size();

} // namespace

// Expects the signing key in cur_privkey. The result refused comes only from the checks ahead of
// ell_sign; later ends are declined, failed, aborted or enciphered. Early returns carry no
// clean-up code of their own, because the destructors of signature_file_guard and the work files
// do it, so a new intermediate file needs such an owner too.
sign_encipher_end sign_n_encipher(wxWindow* parent, const sign_encipher_request& request,
                                  const ell_pubkey& recipient)
{
    // Everything that can refuse the run comes before signing and writing.
    ellipdomain cipher_domain;
    if (!domain_named(recipient.domname, cipher_domain)) {
        throwmsg(translated("unknown cipher ellipse: ") + quoted(recipient.domname) +
                     translated(" cannot encipher!"),
                 10);
        return sign_encipher_end::refused;
    }
    ellipdomain sign_domain;
    // The signing domain may differ from the recipient's: ell_sign works on this one, the scalar k
    // and both point multiplications on cipher_domain.
    if (!domain_named(cur_privkey.domname, sign_domain)) {
        throwmsg(translated("unknown sign-key ellipse: ") + quoted(cur_privkey.domname) +
                     translated(" cannot sign!"),
                 10);
        return sign_encipher_end::refused;
    }
    const wxString cipher = sign_encipher_cipher_name(request.cipher_entry);
    // An empty name and a name without a table row both end as a null row, so one test covers
    // both.
    const ell_cipher_row* row = cipher.empty() ? nullptr : ell_cipher_row_of(cipher);
    if (!row) {
        newsbox(translated("No algorithm specified! \nAborting."));
        return sign_encipher_end::refused;
    }
    if (!point_usable(recipient, cipher_domain)) {
        pk_message_box(translated("Message"),
                       translated("Public key is incompatible with current domain\n will not encipher"));
        return sign_encipher_end::refused;
    }
    ell_header header;
    header.key_id = recipient.id;
    header.domain_name = cipher_domain.name;
    // The real coordinates exist only after k has been drawn. The zeros stand in for them so that
    // the ID and the domain name can be checked before anything is signed; set_header_point fills
    // in the point later.
    header.bx = header.by = "0";
    header.cipher_name = cipher;
    if (check_ell_header(header) != header_fault::none) {
        newsbox(translated("The recipient key's ID or domain name\ncannot be written into a cipher header.\nAborting."));
        return sign_encipher_end::refused;
    }

    wxString document = request.document;
    // The work files go into the document's folder. A bare name has no folder, and joined would
    // turn an empty one into the root, giving /s1.
    if (!document.empty() && !document.StartsWith("/")) {
        wxFileName absolute(document);
        absolute.MakeAbsolute();
        document = absolute.GetFullPath();
    }
    if (document.empty() || !regular_file_exists(document)) {
        throwmsg(translated("file to encipher does not exist!\nDo Nothing."), 3);
        return sign_encipher_end::refused;
    }
    const wxString folder = folder_of_path(document);
    const wxString signature_path = document + signature_suffix();
    // An empty field gets a fresh name beside the document, as a chosen
    // document does; a bare name sits there too.
    const wxString output = cipher_output_for(request.output, document);
    // The signature path counts as an input as well, since the compound is read from it.
    if (same_file(output, document) || same_file(output, signature_path)) {
        newsbox(translated("The output would replace the input file!\nAborting."));
        return sign_encipher_end::refused;
    }
    if (!may_write_cipher(parent, output))
        return sign_encipher_end::declined;
    // The body plaintext's name is never cut: a cut name would encipher, and
    // then delete, another file.
    const wxString body_base = joined(folder, "s1");
    const long body_path_length = narrow_path_length(body_base);
    const wxString suffix = row->cipher->suffix;
    // The negative case must be tested before the cast: -1 as size_t plus an ending of 11 bytes
    // would wrap round to 10 and pass the limit.
    if (body_path_length < 0 ||
        size_t(body_path_length) + work_ending + suffix.length() > sign_encipher_path_limit) {
        refuse_long_lock_path();
        return sign_encipher_end::refused;
    }

    wxString word;
    if (request.deterministic) {
        // A cancelled question does not end the run; signing goes on with an empty word.
        if (!ask_text(nullptr, translated("Give short determinate word"), word))
            word.clear();
        if (word.length() > max_determinate_chars) {
            newsbox(translated("Alert! suggested determinate excessively long\n truncating!"));
            word.Truncate(max_determinate_chars);
        }
    }

    wxString hash = sign_encipher_hash_name(request.hash_entry);
    longnumber r(8), s(8);
    if (ell_sign(document, sign_domain, cur_privkey.d, r, s, hash, true, request.deterministic,
                 &word) != 0) {
        throwmsg(translated("Alert!\n signing failed! did nothing."), 2);
        return sign_encipher_end::failed;
    }

    // A signature the user agreed to replace is replaced, and stays: the new
    // one is as good as the old, and removing it after the join would leave
    // the document with no signature beside it at all.
    const bool replacing = is_there(signature_path);
    if (replacing &&
        !ask_yes_no(parent, translated("Elliptic Signature is already present\n overwrite(OK) or Cancel?")))
        return sign_encipher_end::declined;

    // The compound signature block; the pool gives b1, b2, then (after the
    // document's length) R8.
    const int b1 = random_pool.getbyte();
    const int b2 = random_pool.getbyte();
    uint64_t length = 0;
    {
        file_stream in;
        if (!in.open(document)) {
            throwmsg(translated("wxWidgets couldn't open plainfile!\naborting."), 3);
            return sign_encipher_end::failed;
        }
        // The length only feeds compound_padding, so a failure to get it counts as 0 and the run
        // goes on.
        if (!in.length(length))
            length = 0;
    }
    const int r8 = random_pool.getbyte();
    wxString r_hex, s_hex;
    // The bytes are tested here, before the casts to unsigned below would turn a negative result
    // into a large number.
    if (b1 < 0 || b2 < 0 || r8 < 0 || !r.to_hex(r_hex, 0) || !s.to_hex(s_hex, 0))
        return sign_encipher_end::failed;
    // b1 is the high byte of a 16-bit number: 2 and 5 give 2 * 256 + 5 = 517.
    const std::string block = compound_signature_block(
        cur_privkey.domname, r_hex, s_hex, hash,
        compound_padding(unsigned(b1) * 256 + unsigned(b2), length, unsigned(r8)));
    signature_file_guard signature{signature_path};
    if (write_signature_file(signature_path, block, false) != signature_write::written)
        return sign_encipher_end::failed;
    // Armed only once the write has succeeded, and only for a file that was not there before; a
    // replaced signature leaves it false.
    signature.written = !replacing;
    throwmsg(translated(" Signature created !"), 2);

    // Every intermediate is a new file of our own beside the document; the
    // work files remove themselves on every way out.
    const wxString compound_name = compound_name_of(document);
    work_file compound;
    if (!compound.make(compound_name) || !join_compound(signature_path, document, compound.name())) {
        // The box is for a work file that could not be made and so has no name; a failed join ends
        // without a box from here.
        if (compound.name().empty())
            newsbox(translated("could not create a work file beside the document"));
        return sign_encipher_end::failed;
    }
    if (!replacing)
        remove_file(signature_path);
    signature.written = false;

    unsigned char lead[metainfo_lead_length];
    draw_metainfo_lead(lead);
    // The name stored is the compound's, not the document's, because the compound is what the
    // deciphered body holds.
    const std::string meta = metainfo_block(lead, metainfo_name_token(compound_name), 0);
    secure_wipe(lead, sizeof lead);
    work_file metainfo;
    work_file body_plain;
    if (!metainfo.make(compound_name + "s0", &meta) || !body_plain.make(body_base)) {
        newsbox(translated("could not create a work file beside the document"));
        return sign_encipher_end::failed;
    }
    // The metainfo must come first, as the stored name is searched for at the head of the
    // deciphered body.
    if (!splice_files(metainfo.name(), compound.name(), body_plain.name()))
        return sign_encipher_end::failed;
    // body_plain now holds the content of both, so these plaintext copies go before the key work
    // starts.
    metainfo.remove();
    compound.remove();

    // k, the body point and the body key live in locked memory.
    longnumber k(8);
    // Marked while still empty, so that the value drawn next goes into memory already treated as
    // secret.
    k.set_secret(true);
    // The body key is computed from k and the cipher domain alone, without the recipient, so a
    // repeated k on one domain would repeat the key. Each run must draw its own.
    if (!k.makerandom_below(cipher_domain.q_modul))
        return sign_encipher_end::failed;
    ellpoint body_point;
    body_point.x.set_secret(true);
    body_point.y.set_secret(true);
    body_point.assign(cipher_domain.d0);
    // The body key comes from k times d0, while the header gets k times the recipient's point. If
    // that point is d times d0, the inverse of d leads back to the first. With order 7, d = 3 and
    // k = 5, the header point is 15 times d0, which is d0 itself; the inverse of 3 is 5, and 5
    // times d0 is the body point.
    ellpoint::kmult(body_point, k, cipher_domain, 1);
    secure_bytes body_key;
    // The result is only noted here and tested after the point and k are cleared, so a failure
    // leaves by the same clearing steps.
    const bool keyed = ell_body_key(body_point.x, body_key);
    body_point.x.clear();
    body_point.y.clear();
    ellpoint header_point;
    // kmult overwrites the point it is given, so it works on a copy of the recipient's.
    header_point.assign(recipient.a);
    ellpoint::kmult(header_point, k, cipher_domain, 1);
    k.clear();
    if (!keyed || !set_header_point(header, header_point))
        return sign_encipher_end::failed;

    work_file body;
    if (!body.make(body_base + suffix)) {
        newsbox(translated("could not create a work file beside the document"));
        return sign_encipher_end::failed;
    }
    const bool enciphered =
        encipher_file_to(narrow_file_name(body_plain.name()), body.name(), body_key.data(),
                         int(body_key.size()), row->p, row->r, row->h, 1, row->cipher, true);
    // Wiped before the result is looked at, so the key goes on the failing way out too.
    body_key.wipe();
    if (!enciphered) {
        pk_message_box(translated("RED ALERT:"),
                       translated("ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive "
                                  "file-fragments mandatory!!"));
        return sign_encipher_end::failed;
    }
    // Removed through remove_file for the sake of its answer: no output is written while this
    // plaintext may still be on disk.
    if (!remove_file(body_plain.name())) {
        newsbox(translated("Alert! \n original possibly not deleted!\n must clean manually!"));
        return sign_encipher_end::failed;
    }
    body_plain.remove();

    const wxString header_text = ell_header_text(header);
    std::string header_bytes;
    if (!request.capped) {
        header_bytes = ell_header_bytes(header_text);
    } else {
        // The intrinsic word is the answer offered; left unchanged, it selects the key made from
        // the recipient's point.
        wxString key_text = intrinsic_cap_word();
        bool legacy = false;
        // Anything but 1 ends the run. Without a question hook ask_cap_key returns 0, so a capped
        // run then stops here.
        if (ask_cap_key(parent, translated("cipher will be NADA-Capped, give NADA-Cap key!"), key_text,
                        legacy) != 1) {
            wipe_text(key_text);
            throwmsg(translated("Aborted, do nothing!"), 3);
            return sign_encipher_end::aborted;
        }
        // Noted now because key_text is wiped before the failure message is chosen.
        const bool intrinsic = key_text == intrinsic_cap_word();
        const std::vector<unsigned char> plain = ell_header_cap_bytes(header_text);
        std::vector<unsigned char> capped;
        // The size is tested first, so cap_head is not called for a header above the limit.
        const bool ok = plain.size() <= cap_header_limit &&
                        cap_head(key_text, recipient.a, legacy, plain.data(), plain.size(), capped);
        wipe_text(key_text);
        if (!ok) {
            if (intrinsic)
                throwmsg(translated("could not determine cap key \nfrom public key\nAborting."), 10);
            else
                throwmsg(translated("Error in cap preparation!\naborting!"), 5);
            return sign_encipher_end::failed;
        }
        header_bytes.assign(capped.begin(), capped.end());
    }
    work_file header_file;
    if (!header_file.make(joined(folder, "s2"), &header_bytes)) {
        newsbox(translated("could not create a work file beside the document"));
        return sign_encipher_end::failed;
    }
    // The output is put together last, from a finished header and a finished body, so an earlier
    // end leaves no partial cipher from these steps under its name.
    if (!splice_files(header_file.name(), body.name(), output))
        return sign_encipher_end::failed;
    header_file.remove();
    body.remove();

    throwmsg(translated("enciphered"), 2);
    throwmsg(translated("concatenated signature and file successfully enciphered!"), 10);
    // Set only after a complete run; a refused, declined or failed one leaves both default names
    // as they were.
    default_privkey_name = cur_privkey.id;
    default_pubkey_name = recipient.id;
    return sign_encipher_end::enciphered;
}
