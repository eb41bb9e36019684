// Every text the program shows through throwmsg, collected from the sources
// when the test runs, against the table tests/data/messages/throwmsg_gravity.txt
// that says, text by text, whether it reports a refusal or a failure (stays
// until closed) or is a note (closes itself). reports_failure must agree
// with every row, every text of the sources must have a row, and every row a
// text in the sources: a new message is classified when it is written.
//
// Texts passed through a variable or a helper cannot be read off the call:
// those calls are rows of their own ("via"), and the texts they carry are
// rows naming the file that holds them ("carried"). Helpers that take a
// literal and throw it (a file's own "say" or "note") are read at their calls.
//
// QUORVANT_PRINT_MESSAGE_TABLE=1 prints the table the sources give, with
// reports_failure's verdicts, for a reviewer to compare.
#include "core/message_gravity.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders that hold the program (tests, benchmarks and fuzz targets show nothing).
const char* const program_folders[] = {"core",     "bignum",  "primitives", "hashing",   "ecc",
                                       "filecipher", "keystore", "session",    "signing",   "pkcipher",
                                       "keymaking", "gnupg",   "app"};

// Helpers that take a literal and throw it: calls of this name in this file
// carry the text of their argument of that index.
struct carrier {
    const char* file;
    const char* name;
    int argument = 0;
};
const carrier carriers[] = {
    {"core/mixing/develop_ln2.cpp", "fail5"},
    {"hashing/mac_file.cpp", "thrown"},
    {"hashing/skein_file.cpp", "thrown"},
    {"ecc/cap/nada_cap.cpp", "alert"},
    {"ecc/domains/domain_test.cpp", "say"},
    {"gnupg/gpg_doc_steps.cpp", "note"},
    {"gnupg/gpg_doc_steps.cpp", "gpg_note"},
    {"gnupg/gpg_key_steps.cpp", "note ="},
    {"gnupg/gpg_key_steps.cpp", "return"},
    {"filecipher/modes/stream_engine.cpp", "open_stream_input", 3},
};

std::string source_root()
{
    return fs::weakly_canonical(fs::path(test_data("")) / ".." / "..").string();
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source with its comments blanked (string and character literals kept).
std::string without_comments(const std::string& s)
{
    std::string out = s;
    size_t i = 0;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < out.size() && out[j] != c)
                j += out[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            while (i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/')) {
                if (out[i] != '\n')
                    out[i] = ' ';
                ++i;
            }
            if (i + 1 < out.size())
                out[i] = out[i + 1] = ' ';
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

bool ident_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One call's first argument: its texts (runs of literals; a ternary's
// branches are texts of their own; code between literals of one run shows
// as "<>"), and the argument list as written (blanks collapsed).
struct call_site {
    std::string file;
    int line = 0;
    std::vector<std::string> texts; // in the source's escaped form
    std::string arguments;
};

// Reads from the opening bracket at open to its match; the texts are those
// of the argument of index wanted.
call_site read_call(const std::string& s, size_t open, const std::string& file, int wanted = 0)
{
    call_site site;
    site.file = file;
    site.line = 1 + int(std::count(s.begin(), s.begin() + long(open), '\n'));
    const char close = s[open] == '{' ? '}' : ')';
    int depth = 0;
    int argument = 0;
    std::string text, gap;
    bool in_text = false;
    auto end_text = [&] {
        if (in_text)
            site.texts.push_back(text);
        text.clear();
        gap.clear();
        in_text = false;
    };
    size_t i = open;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            size_t j = i + 1;
            std::string literal;
            while (j < s.size() && s[j] != '"') {
                literal += s[j];
                if (s[j] == '\\') {
                    literal += s[j + 1];
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (argument == wanted) {
                // Between two literals of one text, code other than the
                // translation lookup and "+" is a part filled in at run time.
                std::string rest;
                for (char g : gap)
                    if (g != ' ' && g != '\n' && g != '\t' && g != '+' && g != '(' && g != ')')
                        rest += g;
                for (const char* word : {"translated", "wxString"})
                    for (size_t at; (at = rest.find(word)) != std::string::npos;)
                        rest.erase(at, std::string(word).size());
                if (in_text && !rest.empty())
                    text += "<>";
                text += literal;
                in_text = true;
                gap.clear();
            }
            site.arguments += '"' + literal + '"';
            i = j;
            continue;
        }
        if (c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != '\'')
                j += s[j] == '\\' ? 2 : 1;
            site.arguments += s.substr(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        if (c == ')' || c == '}' || c == ']') {
            --depth;
            if (depth == 0 && c == close)
                break;
        }
        if (i > open && !(c == ' ' || c == '\n' || c == '\t') ) {
            site.arguments += c;
        } else if (i > open && !site.arguments.empty() && site.arguments.back() != ' ') {
            site.arguments += ' ';
        }
        if (i > open && depth == 1 && c == ',') {
            if (argument == wanted)
                end_text();
            ++argument;
        } else if (argument == wanted && i > open) {
            if (depth == 1 && (c == '?' || c == ':')) {
                end_text();
            } else {
                gap += c;
            }
        }
    }
    end_text();
    while (!site.arguments.empty() && site.arguments.back() == ' ')
        site.arguments.pop_back();
    return site;
}

struct scan {
    std::vector<call_site> calls;    // direct throwmsg calls and carriers' calls with a text
    std::vector<call_site> indirect; // throwmsg calls whose first argument holds no literal
};

// Every call of name (followed by an opening bracket) in s.
std::vector<size_t> calls_of(const std::string& s, const std::string& name)
{
    std::vector<size_t> at;
    for (size_t p = s.find(name); p != std::string::npos; p = s.find(name, p + 1)) {
        if (p > 0 && ident_char(s[p - 1]))
            continue;
        size_t q = p + name.size();
        if (q < s.size() && ident_char(s[q]) && ident_char(name.back()))
            continue;
        while (q < s.size() && (s[q] == ' ' || s[q] == '\n'))
            ++q;
        if (q < s.size() && (s[q] == '(' || s[q] == '{'))
            at.push_back(q);
    }
    return at;
}

// The word before position p (a declaration's type: "int throwmsg(").
std::string word_before(const std::string& s, size_t p)
{
    size_t e = p;
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\n'))
        --e;
    size_t b = e;
    while (b > 0 && ident_char(s[b - 1]))
        --b;
    return s.substr(b, e - b);
}

scan scan_sources()
{
    scan out;
    const fs::path root = source_root();
    for (const char* folder : program_folders) {
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string name = fs::relative(path, root).generic_string();
            const std::string s = without_comments(read_file(path));
            for (size_t open : calls_of(s, "throwmsg")) {
                const size_t start = s.rfind("throwmsg", open);
                if (word_before(s, start) == "int")
                    continue; // its declaration and definition
                const call_site site = read_call(s, open, name);
                (site.texts.empty() ? out.indirect : out.calls).push_back(site);
            }
            for (const carrier& c : carriers) {
                if (name != c.file)
                    continue;
                for (size_t open : calls_of(s, c.name)) {
                    call_site site = read_call(s, open, name, c.argument);
                    if (!site.texts.empty())
                        out.calls.push_back(site);
                }
            }
        }
    }
    return out;
}

// The text as shown: escapes resolved, a part filled in at run time a blank.
std::string shown_text(const std::string& escaped)
{
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 2, "<>") == 0) {
            out += ' ';
            ++i;
            continue;
        }
        if (escaped[i] != '\\' || i + 1 == escaped.size()) {
            out += escaped[i];
            continue;
        }
        const char e = escaped[++i];
        if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e >= '0' && e <= '7') {
            int v = 0, n = 0;
            while (n < 3 && i < escaped.size() && escaped[i] >= '0' && escaped[i] <= '7') {
                v = v * 8 + (escaped[i++] - '0');
                ++n;
            }
            --i;
            out += char(v);
        } else {
            out += e; // \" \\ \'
        }
    }
    return out;
}

struct table {
    std::map<std::string, bool> stays;                          // text -> stays until closed
    std::set<std::string> via;                                  // "file\targuments"
    std::vector<std::tuple<std::string, bool, std::string>> carried; // file, stays, text
};

table read_table()
{
    table t;
    std::ifstream in(test_data("messages/throwmsg_gravity.txt"));
    EXPECT_TRUE(in.good());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        const std::string kind = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (kind == "stays" || kind == "closes") {
            EXPECT_TRUE(t.stays.emplace(rest, kind == "stays").second) << "row " << n << " twice: " << rest;
        } else if (kind == "via") {
            t.via.insert(rest);
        } else if (kind == "carried") {
            const size_t a = rest.find('\t'), b = rest.find('\t', a + 1);
            const std::string verdict = rest.substr(a + 1, b - a - 1);
            EXPECT_TRUE(verdict == "stays" || verdict == "closes") << "row " << n;
            t.carried.emplace_back(rest.substr(0, a), verdict == "stays", rest.substr(b + 1));
        } else {
            ADD_FAILURE() << "row " << n << ": " << line;
        }
    }
    return t;
}

} // namespace

TEST(message_texts, every_thrown_text_of_the_program_has_the_gravity_its_row_gives)
{
    const scan found = scan_sources();
    const table rows = read_table();
    // The scan must see the program: some 470 calls, each with its text.
    EXPECT_GT(found.calls.size(), 450u);

    if (std::getenv("QUORVANT_PRINT_MESSAGE_TABLE")) {
        std::set<std::string> texts;
        for (const call_site& c : found.calls)
            texts.insert(c.texts.begin(), c.texts.end());
        for (const std::string& t : texts)
            std::cout << (reports_failure(wxString::FromUTF8(shown_text(t))) ? "stays" : "closes") << '\t' << t
                      << '\n';
        for (const call_site& c : found.indirect)
            std::cout << "via\t" << c.file << '\t' << c.arguments << '\n';
    }

    std::set<std::string> in_sources;
    for (const call_site& c : found.calls) {
        for (const std::string& t : c.texts) {
            in_sources.insert(t);
            EXPECT_TRUE(rows.stays.count(t)) << c.file << ":" << c.line << " has no row: " << t;
        }
    }
    for (const auto& [text, stays] : rows.stays) {
        EXPECT_TRUE(in_sources.count(text)) << "no such text in the sources: " << text;
        EXPECT_EQ(reports_failure(wxString::FromUTF8(shown_text(text))), stays) << text;
    }

    std::set<std::string> sites;
    for (const call_site& c : found.indirect) {
        sites.insert(c.file + "\t" + c.arguments);
        EXPECT_TRUE(rows.via.count(c.file + "\t" + c.arguments))
            << c.file << ":" << c.line << " throws what no row names: " << c.arguments;
    }
    for (const std::string& v : rows.via)
        EXPECT_TRUE(sites.count(v)) << "no such call in the sources: " << v;

    const fs::path root = source_root();
    for (const auto& [file, stays, text] : rows.carried) {
        // Each literal part of the text stands in that file.
        const std::string source = read_file(root / file);
        for (size_t from = 0; from <= text.size();) {
            const size_t gap = std::min(text.find("<>", from), text.size());
            EXPECT_NE(source.find(text.substr(from, gap - from)), std::string::npos)
                << file << " holds no " << text.substr(from, gap - from);
            from = gap + 2;
        }
        EXPECT_EQ(reports_failure(wxString::FromUTF8(shown_text(text))), stays) << text;
    }
}

// The scanner itself, on sources made up for it.
TEST(message_texts, the_scan_reads_texts_ternaries_parts_and_escapes)
{
    const std::string s = "x throwmsg(translated(\"a\\n\") + name + translated(\"b\"), 3);\n"
                          "throwmsg(ok ? translated(\"yes\") : translated(\"no\"), 2);\n"
                          "throwmsg(\"one\" \"two\", f(1, 2));\n"
                          "throwmsg(text, 5); // throwmsg(\"in a comment\", 1)\n";
    const std::string c = without_comments(s);
    std::vector<call_site> sites;
    for (size_t open : calls_of(c, "throwmsg"))
        sites.push_back(read_call(c, open, "f.cpp"));
    ASSERT_EQ(sites.size(), 4u);
    EXPECT_EQ(sites[0].texts, std::vector<std::string>{"a\\n<>b"});
    EXPECT_EQ(sites[0].line, 1);
    EXPECT_EQ(sites[1].texts, (std::vector<std::string>{"yes", "no"}));
    EXPECT_EQ(sites[2].texts, std::vector<std::string>{"onetwo"});
    EXPECT_TRUE(sites[3].texts.empty());
    EXPECT_EQ(sites[3].arguments, "text, 5");
    EXPECT_EQ(shown_text("a\\n<>b\\\"\\33"), "a\n b\"\33");
}
