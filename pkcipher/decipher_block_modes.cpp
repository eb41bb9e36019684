#include "pkcipher/decipher_block_modes.h"
#include "core/files/regular_files.h"

#include "core/ask_user.h"
#include "core/files/file_names.h"
#include "core/files/own_files.h"
#include "core/files/staged_output.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/restored_name.h"
#include "filecipher/formats/splice.h"
#include "filecipher/modes/stream_common.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/decipher_temporaries.h"
#include "pkcipher/name_search.h"
#include "pkcipher/pk_questions.h"
#include "session/globals.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void refuse_missing_file()
{
    throwmsg(translated("file to decipher does not exist!\nDo Nothing."), 3);
}

// The run's names: the deciphered body ("sb_" T ".ciph" on the plain road,
// "sb_" T after a decap) and the rest after its "X:" ("s3_" T) are made;
// "sh_" T and "metainfo" T are only kept free (the header is never copied
// and the head stays in memory), so no stored name can claim them.
constexpr size_t body_file = 0, rest_file = 1;

// A plain stream split at its first "X:": the head before it (at most
// name_search_head_limit bytes of it) into memory, the rest written to fd.
class end_mark_split : public block_plain_sink {
public:
    explicit end_mark_split(int fd) : fd_(fd), mark_(ell_header_bytes(ell_end_mark())) {}
    ~end_mark_split() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool begin() override { return fd_ >= 0; }
    bool write(const unsigned char* bytes, size_t n) override
    {
        size_t at = 0;
        while (!seen_ && at < n) {
            const char c = char(bytes[at++]);
            window_.push_back(c);
            if (window_.size() > mark_.size())
                window_.erase(0, 1);
            if (window_ == mark_) {
                seen_ = true;
                // The mark's first bytes went to the head already.
                head.resize(head.size() - std::min(head.size(), mark_.size() - 1));
            } else if (head.size() < name_search_head_limit) {
                head.push_back(c);
            }
        }
        if (seen_ && at < n) {
            if (!write_all(fd_, bytes + at, n - at))
                return false;
            written_ += n - at;
            kick_writeback(fd_, 0, written_, kicked_);
        }
        return true;
    }
    // Flushes and closes the rest; false when any of it failed.
    bool finish(bool ok)
    {
        ok = ::fsync(fd_) == 0 && ok;
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
        return ok;
    }
    bool seen() const { return seen_; }
    std::string head;

private:
    int fd_;
    const std::string mark_;
    std::string window_; // the last bytes before the mark could complete it
    bool seen_ = false;
    uint64_t written_ = 0, kicked_ = 0;
};

// The rest file of the run, emptied, for writing; -1 after the message.
int open_rest(const wxString& rest_path)
{
    const std::string narrow = narrow_file_name(rest_path);
    const int fd = open_own_file(narrow, true);
    if (fd < 0)
        newsbox(translated("could not open splicetail file"));
    return fd;
}

// The end of a split: its messages. False when the rest was not wholly written.
bool split_done(end_mark_split& split, bool ok)
{
    if (!split.finish(ok)) {
        throwmsg(translated("Warning, couldn't write second outfile"), 1);
        return false;
    }
    if (!split.seen())
        throwmsg(translated("Warning, Splitmarker not found"), 1);
    return true;
}

// One split of the deciphered body file at its first "X:".
// False after its message when a file cannot be read or written.
bool split_at_end_mark(const wxString& from, const wxString& rest_path, std::string& head)
{
    head.clear();
    stream_input in;
    if (!in.open(from)) {
        newsbox(translated("could not open file to split"));
        return false;
    }
    end_mark_split split(open_rest(rest_path));
    if (!split.begin())
        return false;
    std::vector<unsigned char> chunk(size_t(1) << 20);
    bool ok = true;
    for (;;) {
        size_t got = 0;
        if (!in.read(chunk.data(), chunk.size(), got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!split.write(chunk.data(), got)) {
            ok = false;
            break;
        }
    }
    const bool done = split_done(split, ok);
    head = std::move(split.head);
    return done;
}

// The rest file takes the stored name in the cipher file's folder: an
// existing file there moves to a free "_old" name first, and a failed move
// stops before anything is replaced. False after a message; the run then
// removes the rest.
bool restore_rest(const std::string& token, const wxString& cipher_path, run_files& files, wxString& target)
{
    if (!restored_file_name(token, cipher_path, files.paths(), target)) {
        newsbox(translated("stored file name refused:\nnot a plain file name of this folder.\nNothing restored."));
        return false;
    }
    if (!keep_existing_file_noted(target)) {
        newsbox(translated("Sorry renaming unseccessful"));
        return false;
    }
    const std::string narrow = narrow_file_name(target);
    if (!rename_no_replace(narrow_file_name(files.path(rest_file)), narrow)) {
        newsbox(translated("Sorry renaming unseccessful"));
        return false;
    }
    files.release(rest_file);
    throwmsg(translated("Plainfile restored successfully"), 2);
    return true;
}

// The next pass searches what followed this "X:": the rest becomes the body
// and a new, empty rest file is made under the same name.
bool next_pass(run_files& files)
{
    return files.pass_on(rest_file, body_file);
}

// The block roads from the body on, once body_key is set: the body at offset
// deciphered, the stored name found, the file restored and a compound split.
bool block_body_road(decipher_state& s, const wxString& cipher_path, uint32_t offset, bool enforce,
                     decipher_road road)
{
    run_files files;
    const wxString body_end = road == decipher_road::plain ? translated(".ciph") : wxString();
    if (!files.make(cipher_path,
                    {{translated("sb_"), body_end}, {translated("s3_"), ""}, {translated("sh_"), ""},
                     {translated("metainfo"), ""}},
                    2)) {
        newsbox(translated("Splitting not successful\n no deciphering"));
        return false;
    }
    // Straight from the offset with unlock_file's reader and numbers: the
    // body is not copied out first, and a block body is split at its first
    // "X:" as it is deciphered (head in memory, the rest into the rest file),
    // so the plain text is read and written once.
    const std::string narrow_cipher = narrow_file_name(cipher_path);
    const lock_parameters lp = lock_parameters_of(s.header_cipher);
    const bool direct = s.header_cipher && s.header_cipher->body == cipher_body::block;
    const auto grave = [] {
        captioned_box(translated("Grave Problem:"),
                      translated("error deciphering, \n cannot proceed! \n cipherfile corrupted?"));
        return false;
    };
    if (narrow_cipher.empty())
        return grave();
    // The metainfo file's path as the name search would open it.
    if (files.path(3).length() > 800) {
        refuse_long_path();
        return false;
    }
    std::string first_head;
    if (direct) {
        end_mark_split split(open_rest(files.path(rest_file)));
        if (!split.begin()) {
            newsbox(translated("final splitting unseccessful\n deciphering failed"));
            return false;
        }
        if (!decipher_block_body_into(int64_t(offset), narrow_cipher, split, s.body_key.digits, int(s.body_key.len),
                                      lp.p, lp.r, lp.h, 1, s.header_cipher, true,
                                      translated("unknown algorithm! \n aborting (4)"))) {
            split.finish(false);
            return grave();
        }
        if (!split_done(split, true)) {
            newsbox(translated("final splitting unseccessful\n deciphering failed"));
            return false;
        }
        first_head = std::move(split.head);
    } else if (!decipher_file(int32_t(offset), narrow_cipher, narrow_file_name(files.path(body_file)),
                              s.body_key.digits, int(s.body_key.len), lp.p, lp.r, lp.h, 1, s.header_cipher, true)) {
        return grave();
    }
    std::string token;
    for (int pass = 1;; ++pass) {
        std::string head;
        if (pass == 1 && direct) {
            head = std::move(first_head);
        } else if (!split_at_end_mark(files.path(body_file), files.path(rest_file), head)) {
            newsbox(translated("final splitting unseccessful\n deciphering failed"));
            return false;
        }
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
    if (!enforce && is_compound_name(target))
        split_restored_compound(target, road);
    return true;
}

} // namespace

void check_key_id(decipher_state& s, bool ask)
{
    if (s.header_kid == cur_privkey.id)
        return;
    newsbox(translated("Attention, cipher-Key id: ") + s.header_kid + translated("\nand local key: ") +
            cur_privkey.id + translated(" don't match\nif decipher fails, might try other key!"));
    if (!ask)
        return;
    if (ask_yes_no(s.parent, translated("Contradicting IDs 8-O Try retreaving cipher claimed key?")) &&
        !load_private_key(s, s.header_kid))
        throwmsg(translated("Could not locate cipher claimed \nprivate key in repository.\ntrying with last "
                            "mentioned one. Oh Oh!"),
                 4);
}

void check_key_domain(decipher_state& s)
{
    if (s.header_domain == cur_privkey.domname)
        return;
    newsbox(translated("Attention, cipher-domain name: ") + s.header_domain +
            translated("\nand key domain name: ") + cur_privkey.domname +
            translated(" don't match\nif decipher fails, might load other domain!"));
}

bool derive_body_key(decipher_state& s, secure_bytes& bytes)
{
    s.body_key.clear();
    if (cur_privkey.publicly_known()) {
        newsbox(translated("This private key is publicly known\nand cannot decipher.\nPlease load "
                           "your own key."));
        return false;
    }
    // Checked on the domain the key works on, which may not be the header's.
    ellpoint v(s.header_point);
    if (v.neutral || !v.on_curve(s.work_domain)) {
        newsbox(translated("B not in elliptic curve\nmust load other domain!"));
        return false;
    }
    ellpoint r;
    r.x.set_secret(true);
    r.y.set_secret(true);
    const bool ok = ell_body_point(v, cur_privkey.d, s.work_domain, r) && s.body_key.assign(r.x, 0);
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

bool is_compound_name(const wxString& restored)
{
    wxString document, signature;
    return compound_part_names(restored, document, signature);
}

bool split_restored_compound(const wxString& restored, decipher_road road)
{
    wxString document, signature;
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
    default_privkey_name = cur_privkey.id;
    return split;
}

bool decipher_plain(decipher_state& s, const wxString& field_text, bool enforce)
{
    if (!guard(s))
        return false;
    s.cipher_file = absolute_path(field_text);
    if (!regular_file_exists(s.cipher_file)) {
        refuse_missing_file();
        return false;
    }
    if (!read_cipher_header(s, s.cipher_file)) {
        newsbox(translated("Invalid elliptic cipher file\n cannot decipher!\nyou might try to manually edit/fix "
                           "Keyid and domain-name if Bx,By seem reasonable\nand then try again."));
        return false;
    }
    const decipher_row* row = decipher_row_of(s.header_cipher);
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
    const unsigned limit = st.st_size > INT_MAX ? unsigned(INT_MAX) : unsigned(st.st_size);
    uint32_t offset = uint32_t(limit);
    if (seekterm(s.cipher_file, ell_end_mark(), at, limit))
        offset = uint32_t(at);
    else
        throwmsg(translated("Warning, Splitmarker not found"), 1);
    check_key_id(s, false);
    check_key_domain(s);
    use_key_domain(s);
    secure_bytes key;
    const bool ok = derive_body_key(s, key) && block_body_road(s, s.cipher_file, offset, enforce,
                                                                decipher_road::plain);
    s.body_key.clear();
    return ok;
}

bool decipher_decapped(decipher_state& s, wxString cipher_path, bool enforce)
{
    if (!regular_file_exists(cipher_path)) {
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
