/*
 * Takes a block-cipher file from its header's point to the restored plain file. decipher_plain
 * reads the header and finds the body itself, while decipher_decapped relies on the header members
 * and body_offset already in the state. From there both compare key ID and domain, settle
 * work_domain, derive body_key, decipher the body, split it at the end mark, find the stored name
 * and rename the rest to it. use_key_domain has to run before derive_body_key, which tests and
 * multiplies the point on work_domain. One run_files object owns the run's files, and its
 * destructor removes what was not released.
 */
#include "pkcipher/decipher_roads.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/current.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/restored_name.h"
#include "filecipher/splice.h"
#include "filecipher/staged_output.h"
#include "filecipher/stream_common.h"
#include "hashing/file_stream.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/name_search.h"
#include "pkcipher/pk_questions.h"
#include "pkcipher/run_files.h"
#include "session/frame_values.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder, pipe or device
// does not. A path that yields no narrow name counts as missing.
bool regular_file(const wxString& path)
{
    struct stat st;
    const std::string narrow = narrow_file_name(path);
    return !narrow.empty() && ::stat(narrow.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void refuse_missing_file()
{
    throwmsg(translated("file to decipher does not exist!\nDo Nothing."), 3);
}

// The run's names: the deciphered body ("sb_" T ".ciph" on the plain road,
// "sb_" T after a decap) and the rest after its "X:" ("s3_" T) are made;
// "sh_" T and "metainfo" T are only kept free (the header is never copied
// and the head stays in memory), so no stored name can claim them.
constexpr size_t body_file = 0, rest_file = 1;

// One split of the deciphered body at its first "X:": the head (at most
// name_search_head_limit bytes of it) into memory, the rest into rest_path.
// False after its message when a file cannot be read or written.
bool split_at_end_mark(const wxString& from, const wxString& rest_path, std::string& head)
{
    head.clear();
    stream_input in;
    if (!in.open(from)) {
        newsbox(translated("could not open file to split"));
        return false;
    }
    const std::string narrow = narrow_file_name(rest_path);
    // There is no O_CREAT: the rest file must already exist, made by run_files or by next_pass.
    // O_NOFOLLOW refuses a symbolic link standing in its place.
    const int fd = narrow.empty() ? -1 : ::open(narrow.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        newsbox(translated("could not open splicetail file"));
        return false;
    }
    const std::string mark = ell_header_bytes(ell_end_mark());
    std::vector<unsigned char> chunk(size_t(1) << 20);
    bool seen = false, ok = true;
    std::string window; // the last bytes before the mark could complete it
    uint64_t written = 0, kicked = 0;
    for (;;) {
        size_t got = 0;
        if (!in.read(chunk.data(), chunk.size(), got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        size_t at = 0;
        // Bytes are looked at singly until the mark is found. The window outlives the chunk, so a
        // mark cut by a chunk border is still seen. With the body "abX:cd", the bytes a, b and X
        // go to the head, the colon completes the window, the head shrinks from 3 bytes to 2, and
        // "cd" goes to the rest file. The mark itself ends up in neither.
        while (!seen && at < got) {
            const char c = char(chunk[at++]);
            window.push_back(c);
            if (window.size() > mark.size())
                window.erase(0, 1);
            if (window == mark) {
                seen = true;
                // The mark's first bytes went to the head already.
                head.resize(head.size() - std::min(head.size(), mark.size() - 1));
            } else if (head.size() < name_search_head_limit) {
                // Past the limit bytes no longer enter the head but still pass through the window,
                // so a mark far into the body is found without holding the body in memory.
                head.push_back(c);
            }
        }
        // This writes what follows the mark in its own chunk, and after that whole chunks, because
        // at starts again at 0. A mark that ends its chunk exactly leaves nothing to write yet.
        if (seen && at < got) {
            if (!write_all(fd, chunk.data() + at, got - at)) {
                ok = false;
                break;
            }
            written += got - at;
            kick_writeback(fd, 0, written, kicked);
        }
    }
    // Both calls stand left of && so that they run after an earlier error too: the descriptor is
    // closed in any case, and a write error that shows only at sync or close still counts.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        throwmsg(translated("Warning, couldn't write second outfile"), 1);
        return false;
    }
    // A missing mark is no failure here. The rest file stays empty, the head holds the start of
    // the body, and the name search decides whether the run goes on.
    if (!seen)
        throwmsg(translated("Warning, Splitmarker not found"), 1);
    return true;
}

// The rest file takes the stored name in the cipher file's folder: an
// existing file there moves to a free "_old" name first, and a failed move
// stops before anything is replaced. False after a message; the run then
// removes the rest.
bool restore_rest(const std::string& token, const wxString& cipher_path, run_files& files, wxString& target)
{
    // The stored name becomes a path only through this check, which comes before any existing file
    // is moved.
    if (!restored_file_name(token, cipher_path, files.paths(), target)) {
        newsbox(translated("stored file name refused:\nnot a plain file name of this folder.\nNothing restored."));
        return false;
    }
    const std::string narrow = narrow_file_name(target);
    struct stat st;
    // lstat is used because a symbolic link whose target is gone also occupies the name and has to
    // be moved aside.
    if (::lstat(narrow.c_str(), &st) == 0) {
        newsbox(translated("Attention, File with orig name already exists\nwill rename to *_old and continue"));
        if (!keep_existing_file(target)) {
            newsbox(translated("Sorry renaming unseccessful"));
            return false;
        }
    }
    // A file that appeared under the name since the check above makes this rename fail instead of
    // being overwritten.
    if (!rename_no_replace(narrow_file_name(files.path(rest_file)), narrow)) {
        newsbox(translated("Sorry renaming unseccessful"));
        return false;
    }
    // From here on the file is the user's under its stored name, so the run's cleanup must not
    // treat it as a temporary.
    files.release(rest_file);
    throwmsg(translated("Plainfile restored successfully"), 2);
    return true;
}

// The next pass searches what followed this "X:": the rest becomes the body
// and a new, empty rest file is made under the same name.
bool next_pass(run_files& files)
{
    const std::string body = narrow_file_name(files.path(body_file));
    const std::string rest = narrow_file_name(files.path(rest_file));
    // The rename replaces the old body in one step and frees the rest's name for the O_EXCL open
    // below.
    if (std::rename(rest.c_str(), body.c_str()) != 0)
        return false;
    const int fd = ::open(rest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // The former rest is now the body and its name was not made again. Whatever bears that
        // name is not the run's, so cleanup has to leave it alone.
        files.release(rest_file);
        return false;
    }
    ::close(fd);
    return true;
}

// The block roads from the body on, once body_key is set: the body at offset
// deciphered, the stored name found, the file restored and a compound split.
bool block_body_road(decipher_state& s, const wxString& cipher_path, uint32_t offset, bool enforce,
                     decipher_road road)
{
    // Declared before the first return, so that every early way out below also removes the
    // deciphered body and the rest.
    run_files files;
    const wxString body_end = road == decipher_road::plain ? translated(".ciph") : wxString();
    // The order of the names fixes their indexes: 0 and 1 are body_file and rest_file, 3 is the
    // metainfo path tested below. The final 2 means that just the first two are created.
    if (!files.make(folder_of(cipher_path),
                    {{translated("sb_"), body_end}, {translated("s3_"), ""}, {translated("sh_"), ""},
                     {translated("metainfo"), ""}},
                    2)) {
        newsbox(translated("Splitting not successful\n no deciphering"));
        return false;
    }
    // Straight from the offset with unlock_file's reader and numbers: the
    // body is not copied out first.
    const std::string narrow_cipher = narrow_file_name(cipher_path);
    const lock_parameters lp = lock_parameters_of(s.header_algo);
    // The three numbers go in as p, r, h, the reverse of their order in decipher_row. They are
    // plain numbers, so a mix-up would compile.
    if (narrow_cipher.empty() ||
        !decipher_file(int32_t(offset), narrow_cipher, narrow_file_name(files.path(body_file)), s.body_key.digits,
                       int(s.body_key.len), lp.p, lp.r, lp.h, 1, s.header_algo, true)) {
        captioned_box(translated("Grave Problem:"),
                      translated("error deciphering, \n cannot proceed! \n cipherfile corrupted?"));
        return false;
    }
    // The metainfo file's path as the name search would open it.
    if (files.path(3).length() > 800) {
        refuse_long_path();
        return false;
    }
    std::string token;
    // A body can hold several marks, and the name is sought in front of each in turn. For
    // "aX:bX:c" pass 1 searches "a" and leaves "bX:c" as the rest. If that gives no name, the rest
    // becomes the body, and pass 2 searches "b" and leaves "c". Whatever follows the mark of the
    // successful pass is the plain file.
    for (int pass = 1;; ++pass) {
        std::string head;
        if (!split_at_end_mark(files.path(body_file), files.path(rest_file), head)) {
            newsbox(translated("final splitting unseccessful\n deciphering failed"));
            return false;
        }
        // The flag tells the search whether this head is the true start of the body or a piece
        // from behind an earlier mark.
        const name_found how = search_stored_name(head, pass == 1, token);
        if (how == name_found::by_offset)
            throwmsg(translated("found it!!"), 3);
        if (how != name_found::none)
            break;
        throwmsg(translated("could not determine filename yet :-0 "), 1);
        if (pass == name_search_passes) {
            newsbox(translated("could not determine filename?!?\n cannot proceed :-0 "));
            return false;
        }
        if (!next_pass(files)) {
            newsbox(translated("error renaming file 8_O"));
            return false;
        }
    }
    files.remove(body_file);
    wxString target;
    if (!restore_rest(token, cipher_path, files, target))
        return false;
    // The split's result is not returned: the file is restored by now, and a failed split leaves
    // the compound in place. With enforce set no split is tried.
    if (!enforce && is_compound_name(target))
        split_restored_compound(target, road);
    return true;
}

} // namespace

// Run this before check_key_domain and use_key_domain: with ask set, a yes can replace
// cur_privkey, which both of them read. A mismatch by itself does not stop the run.
void check_key_id(decipher_state& s, bool ask)
{
    if (s.header_kid == cur_privkey.id)
        return;
    newsbox(translated("Attention, cipher-Key id: ") + s.header_kid + translated("\nand local key: ") +
            cur_privkey.id + translated(" don't match\nif decipher fails, might try other key!"));
    if (!ask)
        return;
    // load_private_key touches cur_privkey only after the record was read, so a failed load leaves
    // the former key in use, as the message says.
    if (ask_pk_yes_no(s.parent, translated("Contradicting IDs 8-O Try retreaving cipher claimed key?")) == 1 &&
        !load_private_key(s, s.header_kid))
        throwmsg(translated("Could not locate cipher claimed \nprivate key in repository.\ntrying with last "
                            "mentioned one. Oh Oh!"),
                 4);
}

// This only warns. use_key_domain afterwards takes the key's domain, whatever the header says.
void check_key_domain(decipher_state& s)
{
    if (s.header_domain == cur_privkey.domname)
        return;
    newsbox(translated("Attention, cipher-domain name: ") + s.header_domain +
            translated("\nand key domain name: ") + cur_privkey.domname +
            translated(" don't match\nif decipher fails, might load other domain!"));
}

// The header's point is k*A and A is d*G, so the private number d leads back to k*G, whose x
// coordinate becomes the body key. work_domain must be settled beforehand. The callers wipe
// body_key, after a failure too.
bool derive_body_key(decipher_state& s, secure_bytes& bytes)
{
    // Clearing first keeps a key from an earlier run from surviving one of the early returns.
    s.body_key.clear();
    if (cur_privkey.publicly_known()) {
        newsbox(translated("This private key is publicly known\nand cannot decipher.\nPlease load "
                           "your own key."));
        return false;
    }
    // Checked on the domain the key works on, which may not be the header's.
    ellpoint v(s.header_point);
    // The neutral point has no x to make a key from, and for a point off this curve the domain's
    // arithmetic would give no meaningful result.
    if (v.neutral || !v.on_curve(s.work_domain)) {
        newsbox(translated("B not in elliptic curve\nmust load other domain!"));
        return false;
    }
    ellpoint r;
    r.x.set_secret(true);
    r.y.set_secret(true);
    const bool ok = ell_body_point(v, cur_privkey.d, s.work_domain, r) && s.body_key.assign(r.x, 0);
    // Both coordinates are wiped before ok is tested, so the failing way leaves no copy either.
    r.x.clear();
    r.y.clear();
    if (!ok) {
        throwmsg(translated("Could not decipher, aborting"), 3);
        return false;
    }
    s.body_key.setsize(1);
    s.body_key.makeroom(4);
    if (!ell_body_key(s.body_key, bytes)) {
        throwmsg(translated("Could not decipher, aborting"), 3);
        return false;
    }
    return true;
}

// The name alone decides, not the content. The part names found on the way are dropped, and
// split_restored_compound works them out again.
bool is_compound_name(const wxString& restored)
{
    wxString document, signature;
    return compound_part_names(restored, document, signature);
}

bool split_restored_compound(const wxString& restored, decipher_road road)
{
    wxString document, signature;
    // This call fills the document name first, whereas the split functions below take the
    // signature first. All are wxString, so a swapped pair would compile and exchange the two
    // files.
    if (!compound_part_names(restored, document, signature))
        return false;
    const wxString done_text = translated(
        "splitting successful!\n you may now check validity of the signature manually\nnot done automatically "
        "for security reasons:\nmust select public signer key with due awareness!!");
    bool split = false;
    if (road == decipher_road::plain) {
        // This road knows the one-marker form only.
        const compound_split r = split_compound_one(restored, signature, document);
        split = r == compound_split::done;
        if (split)
            newsbox(done_text);
        else
            throwmsg(compound_split_message(r), 1);
    } else {
        throwmsg(translated("recovered file is compoundfile of signature+document\nwill try to split."), 2);
        // The two-marker form is tried first. A one-marker compound therefore shows one failure
        // message before the "Legacy" success, and only a failure of both forms ends in the "could
        // not split" text.
        compound_split r = split_compound_two(restored, signature, document);
        if (r == compound_split::done) {
            split = true;
            newsbox(done_text);
        } else {
            throwmsg(compound_split_message(r), 1);
            r = split_compound_one(restored, signature, document);
            split = r == compound_split::done;
            if (!split)
                throwmsg(compound_split_message(r), 1);
            // The two remaining roads differ in wording only; the split itself is the same.
            if (road == decipher_road::decapped)
                newsbox(split ? translated("Legacy splitting successful!\nyou may now check validity of the "
                                           "signature manually\nnot done automatically for security "
                                           "reasons:\nmust select public signer key with due awareness!!")
                              : translated("sorry, could not split compound\n File might have been "
                                           "damaged/tampered with in transit?"));
            else
                newsbox(split ? translated("Legacy splitting successful!\nNow manually check the sig "
                                           "validity\nfor security reasons no autochecking:\nYou must manually "
                                           "select presumed signer key with diligence!!")
                              : translated("sorry, couldn't split. Compound\nfile might have been corrupted "
                                           "in transfer?"));
        }
    }
    // Only a complete split replaces the compound.
    if (split) {
        const std::string narrow = narrow_file_name(restored);
        if (!narrow.empty())
            ::unlink(narrow.c_str());
    }
    // This runs after a failed split as well, so the key in use becomes the default either way.
    default_privkey_name = cur_privkey.id;
    return split;
}

bool decipher_plain(decipher_state& s, const wxString& field_text, bool enforce)
{
    if (!guard(s))
        return false;
    s.cipher_file = absolute_path(field_text);
    if (!regular_file(s.cipher_file)) {
        refuse_missing_file();
        return false;
    }
    if (!read_cipher_header(s, s.cipher_file)) {
        newsbox(translated("Invalid elliptic cipher file\n cannot decipher!\nyou might try to manually edit/fix "
                           "Keyid and domain-name if Bx,By seem reasonable\nand then try again."));
        return false;
    }
    const decipher_row* row = decipher_row_of(s.header_algo);
    // Names that belong to the own road are refused here like unknown ones, before any file of the
    // run is made.
    if (!row || row->way != decipher_way::block) {
        throwmsg(translated("unknown algorithm, aborting!"), 3);
        return false;
    }
    // The body begins after the first "X:" of the file.
    const std::string narrow = narrow_file_name(s.cipher_file);
    struct stat st;
    if (::stat(narrow.c_str(), &st) != 0) {
        newsbox(translated("Splitting not successful\n no deciphering"));
        return false;
    }
    int at = 0;
    // The position is an int here and an int32_t in decipher_file, so the search stops at INT_MAX.
    // If no mark turns up, the offset stays at this limit: for a file of 5000 bytes it is 5000,
    // with no body behind it.
    const unsigned limit = st.st_size > INT_MAX ? unsigned(INT_MAX) : unsigned(st.st_size);
    uint32_t offset = uint32_t(limit);
    if (seekterm(s.cipher_file, ell_end_mark(), at, limit))
        offset = uint32_t(at);
    else
        throwmsg(translated("Warning, Splitmarker not found"), 1);
    // With ask false this road only warns about another key ID and stays with the loaded key.
    check_key_id(s, false);
    check_key_domain(s);
    use_key_domain(s);
    secure_bytes key;
    const bool ok = derive_body_key(s, key) && block_body_road(s, s.cipher_file, offset, enforce,
                                                                decipher_road::plain);
    // The state outlives the run, so the key is wiped here after success and failure alike.
    s.body_key.clear();
    return ok;
}

// No header is read here: header_kid, header_domain, header_point, header_algo and body_offset
// must already describe the file in cipher_path.
bool decipher_decapped(decipher_state& s, wxString cipher_path, bool enforce)
{
    if (!regular_file(cipher_path)) {
        refuse_missing_file();
        return false;
    }
    check_key_id(s, true);
    check_key_domain(s);
    use_key_domain(s);
    secure_bytes key;
    const bool ok = derive_body_key(s, key) && block_body_road(s, cipher_path, s.body_offset, enforce,
                                                                decipher_road::decapped);
    s.body_key.clear();
    return ok;
}
