/*
 * Checks a timestamp by splitting it, parsing its head, recomputing the digest and verifying the
 * signature, and reads stamp texts back into fields. check_timestamp hashes the stamped file and
 * the split-off timefile through the functions make_timestamp also uses, then verifies the head's
 * r and s over the developed digest. The verdict starts as stopped, turns to rejected through
 * reject, and becomes valid once ell_verify agrees; read_stamp_data then fills the report.
 * read_claimed_signer stands apart: it counts tokens in the unsplit file and proves nothing about
 * the name it returns.
 */
#include "signing/timestamp_check.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/split_file.h"
#include "core/text_scan.h"
#include "core/translate.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "core/files/guarded_output.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/signature_file.h"
#include "filecipher/formats/header_files.h"
#include "filecipher/restored_name.h"
#include "filecipher/modes/stream_common.h"
#include "hashing/proof_hashes.h"
#include "signing/prove.h"
#include "signing/timestamp_file.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

struct file_closer {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// White space, then the keyword's bytes (a time-stamp keyword has no blank).
bool keyword(text_scan& in, const wxString& word)
{
    in.skip_space();
    return in.literal(word.utf8_str());
}

wxString text_of(const std::string& token)
{
    return wxString::FromUTF8(token.data(), token.size());
}

// The keyword is compared in its translated form, so a stamp reads back when its keywords match
// those of the translation now in use.
bool is_word(const std::string& token, const char* word)
{
    return text_of(token) == translated(word);
}

// Opens a regular file by a narrow name that fits limit bytes; null otherwise.
std::FILE* open_limited(const wxString& path, size_t limit)
{
    // The limit counts bytes of the narrow name, while the limits in check_timestamp count
    // characters of the wide one; a name with multibyte characters can pass one and fail the
    // other.
    const std::string narrow = narrow_file_name(path);
    if (narrow.empty() || narrow.size() > limit)
        return nullptr;
    struct stat st;
    read_refusal why;
    return open_regular_file(narrow, st, why);
}

void reject(stamp_check_result& result)
{
    result.verdict = stamp_verdict::rejected;
    result.report = translated("Invalid Time stamp!");
    newsbox(translated("Rejected!\nSignature does not correspond\n to File and/or public Key."));
}

} // namespace

void read_stamp_data(std::FILE* in, stamp_data& out)
{
    // Tokens are cut at their width, as the time-stamp files have always been read.
    text_scan rd(in);
    // The first two tokens are the frame line's single "*" and its run of 48 asterisks; they are
    // read to get past them and are not compared with anything.
    std::string t, u;
    constexpr size_t w = 500;
    if (!rd.token_cut(t, w) || !rd.token_cut(u, w)) {
        throwmsg(translated("b_b read error"), 2);
        return;
    }
    if (!keyword(rd, translated("Timestamping")) || !rd.token_cut(t, w)) {
        throwmsg(translated("filename read error"), 2);
        return;
    }
    // The first word of the name is what the report shows. Words up to "for" are skipped, so "a b
    // for c" gives the file "a" and the client "c".
    out.file = text_of(t);
    while (rd.token_cut(t, w) && !is_word(t, "for"))
        ; // further words of the file name
    // If "for" never came, the loop above ran to the end of the input, so this read fails and the
    // message names the client.
    if (!rd.token_cut(t, w)) {
        throwmsg(translated("client read error"), 2);
        return;
    }
    out.client = text_of(t);
    while (rd.token_cut(t, w) && !is_word(t, "at:"))
        ;
    if (!rd.token_cut(t, w)) {
        throwmsg(translated("date read error 2"), 2);
        return;
    }
    out.date = text_of(t);
    if (!rd.token_cut(t, w)) {
        throwmsg(translated("timeread error"), 2);
        return;
    }
    out.time = text_of(t);
    if (!rd.token_cut(t, w)) {
        throwmsg(translated("zone read error"), 2);
        return;
    }
    out.zone = text_of(t);
    // The zone runs up to "by": "UTC 2 by" is kept as "UTC_2". Input that ends before "by" leaves
    // the zone gathered so far in out.
    for (;;) {
        if (!rd.token_cut(t, w)) {
            throwmsg(translated("incomple time file, \naborting read!"), 3);
            return;
        }
        if (is_word(t, "by"))
            break;
        out.zone += "_" + text_of(t); // a zone written with blanks
    }
    if (!rd.token_cut(t, w)) {
        throwmsg(translated("stampername read error, \naborting read"), 2);
        return;
    }
    out.stamper = text_of(t);
    if (!keyword(rd, translated("using_key:")) || !rd.token_cut(t, w)) {
        throwmsg(translated("stamper key ID read error, \naborting read"), 2);
        return;
    }
    out.key_id = text_of(t);
    // The comment is read as one token because stamp_comment_item left no blanks or line feeds in
    // it; its width is 1000 bytes instead of the 500 used for the other tokens.
    if (!keyword(rd, translated("Comment:")) || !rd.token_cut(t, 1000)) {
        throwmsg(translated("Comment read error\naborting read"), 2);
        return;
    }
    out.comment = text_of(t);
}

// Works on a partly filled stamp_data too: a field that wasn't read leaves a gap after its label.
wxString stamp_report(const stamp_data& d)
{
    return translated("Timestamped  ") + d.file + translated("    for client ") + d.client + "\n" +
           translated("at: ") + d.date + " " + d.time + "  " + d.zone + "\n" +
           translated("by stamper: ") + d.stamper + translated("   using_key_id: ") + d.key_id +
           translated("\nComment: ") + d.comment;
}

claimed_signer_read read_claimed_signer(const wxString& timestamp_file, wxString& name)
{
    file_ptr in(open_limited(timestamp_file, claimed_signer_narrow_limit));
    if (!in) {
        newsbox(translated("file opening error"));
        return claimed_signer_read::not_opened;
    }
    text_scan rd(in.get());
    std::string t;
    constexpr size_t w = 1000;
    // Counted back from "by" with one-word items: "stamp_data:", two frame tokens, "Timestamping",
    // file, "for", client, "at:", date, time, zone and "by" make 12, so the signature head
    // accounts for the first 8 of the 20.
    for (int i = 1; i <= 20; ++i) {
        if (!rd.token_cut(t, w)) {
            throwmsg(translated("warning:\nCould not read claimed signer name!"), 3);
            return claimed_signer_read::too_short;
        }
    }
    // With one-word file and client names the 20th token is "by"; longer
    // names push it on, up to the 49th.
    const char* unread = "warning:\nCould not read claimed signer name!";
    if (!is_word(t, "by")) {
        bool found = false;
        for (int i = 21; i <= 50 && !found; ++i) {
            if (!rd.token_cut(t, w))
                break;
            // The 50th token is read but can't match, so a "by" in that place ends as "unknown"
            // just as a missing one does.
            found = i <= 49 && is_word(t, "by");
        }
        if (!found) {
            throwmsg(translated(unread), 3);
            name = translated("unknown");
            return claimed_signer_read::named;
        }
        // Changes the warning for the last read, so the message tells whether the name was missing
        // after the 20th token or after the longer search.
        unread = "warning:\nCould still not read claimed signer name!";
    }
    if (!rd.token_cut(t, w)) {
        throwmsg(translated(unread), 3);
        name = translated("unknown");
        return claimed_signer_read::named;
    }
    name = text_of(t);
    return claimed_signer_read::named;
}

stamp_check_result check_timestamp(const wxString& timestamp_file, const wxString& stamped,
                                   const ell_pubkey& key)
{
    // The verdict is stopped from the start, so a plain return below means that no judgement on
    // the stamp was reached; a return after reject means there was one.
    stamp_check_result result;
    const wxString& T = timestamp_file;
    if (!regular_file_exists(T)) {
        throwmsg(translated("stampfile does not exist!\nDo Nothing."), 3);
        return result;
    }
    if (!regular_file_exists(stamped)) {
        throwmsg(translated("stamped file does not exist!\nDo Nothing."), 3);
        return result;
    }
    if (T.length() > stamp_check_name_limit) {
        throwmsg(translated("ECCS-Stampfile-Filename too long\naborting"), 5);
        return result;
    }
    if (stamped.length() > stamp_check_name_limit) {
        throwmsg(translated("ECCS-Stampee-Filename too long\naborting"), 5);
        return result;
    }

    // Split: the head and the stamp data into files of our own beside T.
    const wxString folder = folder_of(T);
    // All three are declared here, ahead of the first step that can fail, so that they live to the
    // end of the function: the timefile is opened again after the verdict.
    work_file head_file, timefile, digest_file;
    // Both names must exist before split_file writes to them. The split marker has one line feed
    // fewer than the join marker, so the extra one falls to the head and not to the timefile,
    // whose bytes must be those the writer hashed.
    if (!head_file.make(stamp_temp_base(folder, 7)) || !timefile.make(stamp_temp_base(folder, 9)) ||
        stamp_step_fails(stamp_step::split) ||
        !split_file(T, head_file.name(), timefile.name(), stamp_split_marker())) {
        throwmsg(translated("Splitting ects-file not successful\nAborting"), 20);
        return result;
    }
    // Shown before the signature is looked at, so it also appears for stamps that are rejected
    // afterwards.
    throwmsg(translated("Make sure You trust the\nSource of the Public Key!!!!\n\nTrust in the "
                        "Signature depends on \ntrust in the authenticity of the Public Key!"),
             20);
    if (!regular_file_exists(head_file.name())) {
        newsbox(translated("ECCS-Signature-File does not exist"));
        return result;
    }
    if (!regular_file_exists(timefile.name())) {
        newsbox(translated("ECTS-Timing file does not exist"));
        return result;
    }
    // The folder comes from the timestamp file's name, which may have 1000 characters, so a deep
    // folder can pass the earlier test and still stop here at 800.
    if (head_file.name().length() > stamp_temp_name_limit) {
        throwmsg(translated("ECCS-Signature-Filename malformed\naborting"), 5);
        return result;
    }
    if (timefile.name().length() > stamp_temp_name_limit) {
        throwmsg(translated("timefile-Filename malformed\naborting"), 5);
        return result;
    }

    // The signature block.
    signature_fields fields;
    // Stays open_error when open_limited gives null, so that case needs no branch of its own
    // below.
    signature_read got = signature_read::open_error;
    {
        file_ptr in(open_limited(head_file.name(), check_narrow_limit));
        if (in)
            got = read_signature_stream(in.get(), stamp_signature_widths, fields);
    }
    longnumber r(8), s(8);
    switch (got) {
    case signature_read::missing:
    case signature_read::open_error:
        newsbox(translated("file opening error"));
        return result;
    case signature_read::domain_error:
        newsbox(translated("Domnam read error"));
        return result;
    case signature_read::r_error:
        newsbox(translated("Parameter r read error"));
        return result;
    case signature_read::s_error:
        newsbox(translated("Parameter s read error"));
        return result;
    // A missing hash name doesn't end the check: r and s are parsed as usual, and a substitute
    // name is chosen further down.
    case signature_read::hash_error:
    case signature_read::ok:
        break;
    }
    // Text that was read but isn't a hexadecimal number ends with the same message as text that
    // couldn't be read.
    if (!r.from_hex(text_of(fields.r))) {
        newsbox(translated("Parameter r read error"));
        return result;
    }
    if (!s.from_hex(text_of(fields.s))) {
        newsbox(translated("Parameter s read error"));
        return result;
    }
    wxString hash;
    if (got == signature_read::hash_error) {
        newsbox(translated("Warning, \ncould not read Hash specifier"));
        // The substitute gets no special treatment: it passes through the proof_hash test below
        // like a name read from the head.
        hash = translated("Csqdjv_3_7");
    } else {
        hash = text_of(fields.hash);
        // An unknown name brings just a warning here; whether the check goes on is decided by
        // proof_hash.
        if (!known_signature_hash(hash))
            throwmsg(translated("warning: unknown Hash specifier!"), 5);
    }
    // The head names how it is checked: only a hash that binds the file may.
    if (!proof_hash(hash)) {
        // This is a rejection, not a stop, although no signature has been computed yet: the stamp
        // itself names a hash that can't carry a proof.
        newsbox(weak_hash_message(hash));
        reject(result);
        return result;
    }

    // What the stamper signed, recomputed.
    longnumber h_f(8), h_t(8);
    std::vector<unsigned char> developed;
    // H_F comes from the stamped file and H_T from the split-off timefile, so a changed byte in
    // either the file or the stamp data alters the digest the signature is checked against.
    if (!stamp_hashes(hash, stamped, timefile.name(), h_f, h_t)) {
        throwmsg(translated("Alarm! Error in timstamp!"), 20);
        return result;
    }
    // No message here, since developed_digest has already shown its own.
    if (!developed_digest(h_f, h_t, developed))
        return result;
    const std::string digest_bytes(developed.begin(), developed.end());
    // ell_verify takes a file name, so the developed bytes go through a temporary file, as they
    // did when make_timestamp signed them.
    if (!digest_file.make(stamp_temp_base(folder, 9), &digest_bytes)) {
        throwmsg(translated("Alarm! Error in timstamp!"), 20);
        return result;
    }

    // The domain and the key.
    const wxString sig_domain = text_of(fields.domain);
    // A key from another domain says nothing about the stamp, so the verdict stays stopped and the
    // user can try again with the right key.
    if (key.domname != sig_domain) {
        newsbox(translated("Domain name conflict!\nSignature claimed domain: ") + sig_domain +
                translated("\n                  key claimed domain: ") + key.domname +
                translated("\n You Must get this straight! \nWill not prove in ambiguous domain!"));
        return result;
    }
    ellipdomain domain;
    if (!find_key_domain(sig_domain, domain)) {
        throwmsg(translated("key/signature_domain doesn't match any in the ellipse portfolio\n\n"
                            "CAN NOT VERIFY !\n\nPlease import domain matching key-domain!"),
                 10);
        return result;
    }
    // accept runs on a copy, and the point verified with below is taken from that copy, so the
    // caller's key stays as it was passed in.
    ell_pubkey checked;
    checked.assign(&key);
    if (!checked.accept(true)) {
        reject(result);
        return result;
    }
    // The base point is the placeholder's: its scalar 1 lets anyone sign.
    if (!public_point_usable(checked.a, domain)) {
        captioned_box(translated("Message"),
                      translated("Public key is incompatible with own domain\n will not even try "
                                 "to verify!"));
        reject(result);
        return result;
    }

    ellpoint q(checked.a);
    // The hash name given here is the one from the head, the same that produced H_F and H_T.
    if (!ell_verify(digest_file.name(), domain, q, r, s, hash, true)) {
        reject(result);
        return result;
    }
    // Set before the stamp data is read: if the timefile can't be opened below, the stamp still
    // counts as valid and the report stays empty.
    result.verdict = stamp_verdict::valid;

    // The stamp data, shown only for a valid stamp.
    stamp_data data;
    file_ptr in(open_limited(timefile.name(), check_narrow_limit));
    if (!in) {
        throwmsg(translated("timefile opening error"), 2);
        return result;
    }
    // A field that can't be read ends the reading with a message, but the report is still built
    // from what was filled before it.
    read_stamp_data(in.get(), data);
    result.report = stamp_report(data);
    return result;
}
