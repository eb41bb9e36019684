/*
 * Verifies a file against its signature file and the public key shown in the dialog. The cheap
 * checks come first: names and existence, then the signature's fields, its hash, the domain and
 * the public point. Only when these hold is the file hashed, in a worker thread or by a direct
 * call depending on its size. The report starts as stopped, so an early return leaves it so unless
 * the hash or the point was refused, which counts as rejected.
 */
#include "signing/prove.h"

#include "bignum/longnumber.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/sign_threads.h"
#include "ecc/sign/signature_file.h"
#include "hashing/proof_hashes.h"

#include <memory>
#include <sys/stat.h>

namespace {

bool stat_of(const wxString& name, struct stat& st)
{
    // An empty narrow form counts as a missing file, without asking the system about an empty
    // path.
    const std::string narrow = narrow_file_name(name);
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0;
}

bool name_too_long(const wxString& name, const char* what)
{
    if (name.length() <= prove_name_limit)
        return false;
    newsbox(translated(what) + translated(" name is longer than 800 characters:\nnot proven!"));
    return true;
}

} // namespace

bool find_key_domain(const wxString& name, ellipdomain& out)
{
    // The current domain is found even when it is not listed, and it wins over a listed one of the
    // same name.
    if (name == cur_domain.name) {
        out.assign(cur_domain);
        return true;
    }
    return domain_list.get_by_name(out, name) >= 0;
}

prove_report prove_signature_file(const prove_input& in)
{
    prove_report report;
    if (name_too_long(in.file, "File"))
        return report;
    struct stat st;
    if (!stat_of(in.file, st)) {
        newsbox(translated("File:\n") + in.file + translated("\n does not exist !?!??"));
        return report;
    }
    const long long length = static_cast<long long>(st.st_size);
    // A small file is verified in less time than a thread takes to start.
    bool worker = length > prove_direct_max_bytes && length <= prove_worker_max_bytes;
    // Sizes from 65537 to 2000000 bytes go to the worker; smaller and larger files are verified by
    // a direct call. The division drops the remainder, so 2500000 bytes are announced as 2 MB.
    if (length > prove_worker_max_bytes)
        throwmsg(wxString::Format(translated("File is longer than %ld MB.\nMay take long to hash,\n"
                                             "no precalculation!"),
                                  long(length / 1000000)),
                 4);
    if (name_too_long(in.signature_file, "Signature file"))
        return report;
    if (!stat_of(in.signature_file, st)) {
        newsbox(translated("ECCS-Signature-File does not exist"));
        return report;
    }

    signature_fields fields;
    const signature_read got = read_signature_fields(in.signature_file, verify_signature_widths, fields);
    longnumber r(8), s(8);
    // Without the domain, r or s there is nothing to prove, so those errors end here. An
    // unreadable hash name alone lets the check go on.
    switch (got) {
    case signature_read::missing:
        newsbox(translated("ECCS-Signature-File does not exist"));
        return report;
    case signature_read::open_error:
        newsbox(translated("file opening error"));
        return report;
    case signature_read::domain_error:
        newsbox(translated("Domnam read error"));
        return report;
    case signature_read::r_error:
        newsbox(translated("Parameter r read error"));
        return report;
    case signature_read::s_error:
        newsbox(translated("Parameter s read error"));
        return report;
    case signature_read::hash_error:
    case signature_read::ok:
        break;
    }
    // A field can be present and still not be hex, so the conversion has its own refusal with the
    // same message.
    if (!r.from_hex(wxString::FromUTF8(fields.r.c_str()))) {
        newsbox(translated("Parameter r read error"));
        return report;
    }
    if (!s.from_hex(wxString::FromUTF8(fields.s.c_str()))) {
        newsbox(translated("Parameter s read error"));
        return report;
    }
    wxString hash;
    if (got == signature_read::hash_error) {
        newsbox(translated("Warning, \ncould not read Hash specifier"));
        // This name replaces the one that could not be read and still has to pass proof_hash
        // below.
        hash = translated("Csqdjv_3_7");
    } else {
        hash = wxString::FromUTF8(fields.hash.c_str());
        if (!known_signature_hash(hash))
            throwmsg(translated("warning: unknown Hash specifier!"), 5);
    }
    // The signature file names how it is checked: only a hash that binds the file may.
    if (!proof_hash(hash)) {
        newsbox(weak_hash_message(hash));
        // Rejected rather than stopped, because stopped would let the dialog keep showing an
        // earlier result.
        report.outcome = prove_outcome::rejected;
        return report;
    }

    const wxString sig_domain = wxString::FromUTF8(fields.domain.c_str());
    // The names must match exactly. The signature contributes only the name; the curve numbers
    // come from find_key_domain.
    if (in.key_domain != sig_domain) {
        newsbox(translated("Domain name conflict!\nSignature claimed domain: ") + sig_domain +
                translated("\n                  key claimed domain: ") + in.key_domain +
                translated("\n You Must get this straight! \nWill not prove in ambiguous domain!"));
        return report;
    }
    ellipdomain domain;
    if (!find_key_domain(sig_domain, domain)) {
        throwmsg(translated("key/signature_domain doesn't match any in the ellipse portfolio\n\n"
                            "CAN NOT VERIFY !\n\nPlease import domain matching key-domain!"),
                 10);
        return report;
    }
    // The copy brings along the neutral mark, then both coordinates are replaced from the fields.
    // The point has to fit the domain before any verification uses it.
    ellpoint q(in.work_point);
    if (!q.x.from_hex(in.ax) || !q.y.from_hex(in.ay) || !public_point_usable(q, domain)) {
        captioned_box(translated("Message"),
                      translated("Public key is incompatible with own domain\n will not even try "
                                 "to verify!"));
        report.outcome = prove_outcome::rejected;
        return report;
    }

    bool valid = false;
    std::unique_ptr<ver_Thread> thread;
    if (worker) {
        // The thread receives the address of the local valid, so this function must neither read
        // it nor return before Wait.
        thread.reset(new ver_Thread(in.file, domain, q, r, s, hash, &valid));
        if (thread->Create() != wxTHREAD_NO_ERROR) {
            throwmsg(translated("Can't create the precalc thread!\ntrying direct call!"), 3);
            // An empty pointer is what selects the direct call further down, so a thread that
            // could not be created or run costs only time, not the result.
            thread.reset();
        } else if (thread->Run() != wxTHREAD_NO_ERROR) {
            throwmsg(translated("Can't run the precalc thread!\ntrying direct call!"), 3);
            thread.reset();
        }
    }
    throwmsg(translated("Make sure you trust the\nsource of the presumed signers public key!\n\n"
                        "Trust in the signature depends on\ntrust in the authenticity of the "
                        "public key!"),
             20);
    if (thread) {
        // The worker may have finished while the trust notice was showing, in which case this
        // returns at once. Only afterwards is valid settled.
        thread->Wait();
        thread.reset();
        report.in_worker = true;
        show_queued_messages(); // what the worker said, now on this thread
    } else {
        // Reached after the notice by small files, very large ones and those whose thread did not
        // start. The last argument is true only above 2000000 bytes.
        valid = ell_verify(in.file, domain, q, r, s, hash, length > prove_worker_max_bytes);
    }
    if (valid) {
        report.outcome = prove_outcome::verified;
        throwmsg(translated("Verified!\nHolder of public Key signed this file\n with corresponding "
                            "private Key."),
                 20);
    } else {
        report.outcome = prove_outcome::rejected;
        newsbox(translated("Rejected!\nSignature does not correspond\n to File and/or public Key."));
    }
    return report;
}
