/*
 * Supplies the known answers that the hashing tests compare with: bytes copied out of a number,
 * blocks completed by the padding rule, and digests from outside programs. The reference functions
 * put a whole batch into one command, discard its error output and return one entry for each
 * nonempty output line, so answers belong to requests by position and callers should check the
 * count. Whether a tool is installed has to be asked first, as the functions that run it do not
 * check.
 */
#include "tests/hashing/hashing_test_util.h"

#include "bignum/longnumber.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

// Reads up to the capacity, not to len, and leaves zeros beyond it, so n may exceed the number's
// buffer.
std::string digit_bytes(const longnumber& x, size_t n)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n && i < x.capacity; ++i)
        out[i] = static_cast<char>(x.digits[i]);
    return out;
}

std::string index_padded(std::string block, size_t n)
{
    // Kept before the resize, since the padding repeats only the bytes given. For "b" (hex 62)
    // byte 1 is 01 ^ 62 = 63 and byte 2 is 02 ^ 62 = 60. A block that needs padding must have at
    // least one byte, or i % m would divide by zero.
    const size_t m = block.size();
    block.resize(n);
    for (size_t i = m; i < n; ++i)
        block[i] = char((i & 0xff) ^ static_cast<unsigned char>(block[i % m]));
    return block;
}

std::string jh_reference_module()
{
    const std::string root = test_data("../..");
    const std::string module = root + "/build-tools/node/node_modules/@dashevo/x11-hash-js";
    if (!have_command("node") || !file_exists(module + "/lib/jh.js"))
        return std::string();
    return module;
}

bool have_bouncy_castle()
{
    return have_command("java") && file_exists("/usr/share/java/bcprov.jar");
}

namespace {
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}
} // namespace

std::vector<std::string> skein_reference(const std::vector<ref_request>& batch)
{
    temp_dir dir;
    const std::string list = dir.file("requests.txt");
    {
        // The inner scope closes the stream, so the list is fully on disk before the program reads
        // it.
        std::ofstream out(list);
        for (const auto& r : batch)
            out << r.path << ' ' << r.offset << (r.key_hex.empty() ? "" : " " + r.key_hex) << '\n';
    }
    const std::string program = test_data("../hashing/SkeinRef.java");
    return lines_of(run_command("java -cp /usr/share/java/bcprov.jar " + program + " < " + list + " 2>/dev/null"));
}

std::vector<std::string> jh_reference(const std::vector<ref_request>& batch)
{
    std::string cmd = "node " + test_data("../hashing/jh_ref.js") + " " + jh_reference_module();
    for (const auto& r : batch)
        cmd += " " + r.path + ":" + std::to_string(r.offset);
    return lines_of(run_command(cmd + " 2>/dev/null"));
}

std::vector<std::string> sha_reference(const std::string& tool, const std::vector<std::string>& body_paths)
{
    std::string cmd = tool;
    for (const auto& p : body_paths)
        cmd += " " + p;
    std::vector<std::string> out;
    // The sum tools print the digest, blanks and the path; the part before the first blank is the
    // digest.
    for (const auto& line : lines_of(run_command(cmd + " 2>/dev/null")))
        out.push_back(line.substr(0, line.find(' ')));
    return out;
}

namespace {

// The bytes one read of the file delivers, or -1 when it is no regular file of
// a stated length above 64 bytes.
long first_read_length(const std::string& path)
{
    struct stat st;
    // With more than 64 bytes stated, a read of 64 ought to fill the buffer, so a smaller count is
    // a short read.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 64)
        return -1;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    char buf[64];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n;
}

} // namespace

std::vector<std::string> short_read_files()
{
    std::vector<std::string> out;
    const std::string few = "/sys/devices/system/cpu/online";
    if (first_read_length(few) > 0)
        out.push_back(few);
    glob_t found;
    if (glob("/sys/kernel/slab/*/ctor", 0, nullptr, &found) == 0) {
        // One file that delivers nothing is enough, and at most 20 are opened in the search.
        for (size_t i = 0; i < found.gl_pathc && i < 20; ++i) {
            if (first_read_length(found.gl_pathv[i]) == 0) {
                out.push_back(found.gl_pathv[i]);
                break;
            }
        }
    }
    globfree(&found);
    return out;
}
