// The curve-domain editor tried as a new user would, through the main menu:
// "DomainDialog" imports a domain file from the key tray (the editor reopens
// with it as the last row), sets it as default, makes the changes permanent;
// after "Logout and Quit" and a new start the list passes its MAC and holds
// the domain.
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "hashing/mac_file.h"
#include "keymaking/dialogs/domain_selector.h"
#include "keystore/globals.h"
#include "session/session_state.h"
#include "tests/app/gui/walk_driver.h"

#include <sstream>

namespace {

// ---- the child ----

struct domains_user {
    int opened = 0;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (!(find_named(dlg, "ID_LISTBOX1") && find_named(dlg, "ID_BUTTON12")))
            return false;
        wxListBox* list = d.list_of(dlg, "ID_LISTBOX1");
        const int stage = opened++;
        d.say("domain rows " + std::to_string(stage) + ":\n" + d.rows_of(dlg, "ID_LISTBOX1"));
        if (stage == 0) {
            d.later_press(dlg, "ID_BUTTON5"); // "Sort for\nsize desc": -2, reopened
        } else if (stage == 1) {
            d.later_press(dlg, "ID_BUTTON7"); // "Import new\ndomain(s)": -2, reopened
        } else if (stage == 2) {
            list->SetSelection(int(list->GetCount()) - 1);
            d.later_press(dlg, "ID_BUTTON9"); // "Set as new\ndefault"
        } else if (stage == 3) {
            d.later_press(dlg, "ID_BUTTON12"); // "Make changes\npermanent"
        } else {
            d.later_press(dlg, "ID_BUTTON1"); // "Ok/\naccept changes\nfor session"
        }
        return true;
    }
    void on_step(const std::string& s, walk::driver& d)
    {
        if (s == "domains") {
            std::string names;
            for (size_t i = 0; i < domain_list.count; ++i)
                names += domain_list.items[i]->name.utf8_string() + " ";
            d.say("domains: " + names);
            d.say("default: " + cur_domain.name.utf8_string());
        } else if (s == "mac") {
            stdout_capture quiet;
            const wxString list = secrets_dir + "/ellipse_list.els";
            wxString mac_path = list + ".mac";
            d.say(check_mac_file(session_key, list, mac_path, "sha4", "Uqvjhc_j8", true) ? "mac good" : "mac bad");
        }
    }
};

TEST(domains_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    domains_user user;
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start([&](wxDialog* dlg, walk::driver& d) { return user.on_dialog(dlg, d); },
                          [&](const std::string& s, walk::driver& d) { user.on_step(s, d); },
                          [&files] {
                              files = walk::scripted_user({ask_kind::file});
                              files->file(wxString::FromUTF8(env("QV_DOMAIN_FILE")), "Choose a domain-file to load",
                                          scripted_asker::maybe);
                          });
}

// ---- the parent ----

// brainpoolP320r1 as openssl prints it, in the domain-list file's layout.
std::string openssl_domain_file(const std::string& name)
{
    const std::string text =
        run_command("openssl ecparam -name brainpoolP320r1 -param_enc explicit -text -noout");
    std::map<std::string, std::string> hex;
    std::string label;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ' ') {
            label = line.substr(0, line.find(':'));
            continue;
        }
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex[label] += c;
    }
    auto strip = [](std::string h) {
        while (h.size() > 2 && h.compare(0, 2, "00") == 0)
            h.erase(0, 2);
        return h;
    };
    const std::string g = hex["Generator (uncompressed)"].substr(2); // after the 04
    const std::string x = g.substr(0, g.size() / 2), y = g.substr(g.size() / 2);
    return " \nID: " + name + " \nMODUL: " + strip(hex["Prime"]) + " \ncoeff_A: " + strip(hex["A"]) +
           " \ncoeff_B: " + strip(hex["B"]) + " \nq_MODUL: " + strip(hex["Order"]) + " \nX0: " + strip(x) +
           " \nY0: " + strip(y) + " \n \n END ";
}

class DomainsWalk : public walk::scenario {};

TEST_F(DomainsWalk, ImportSetDefaultMakePermanentThenTheNextStartTrustsIt)
{
    const std::string file = tray + "/p320r1.els";
    write_bytes(file, openssl_domain_file("p320r1"));
    const start_result two = first_run("domains_child.run", {{"QV_DOMAIN_FILE", file},
                                                             {"QV_STEPS", "domains,menu:DomainDialog,domains,mac,"
                                                                          "menu:Logout and Quit"}});
    const std::string rows0 = walk::said_starting(two, "domain rows 0:");
    const std::string sorted = walk::said_starting(two, "domain rows 1:");
    const std::string rows1 = walk::said_starting(two, "domain rows 2:");
    ASSERT_FALSE(rows0.empty()) << two.all();
    EXPECT_EQ(rows0.find("p320r1"), std::string::npos) << rows0;
    // Reopened after the sort, largest group order first.
    EXPECT_EQ(sorted, "domain rows 1:\nstretchdom_1024      1024 bit group order\n"
                      "velmor_768_1      768 bit group order\np256r1      256 bit group order\n"
                      "stretchdom_253      253 bit group order\n")
        << two.all();
    // Reopened after the import, with the new domain as its last row.
    const std::string last_row = "p320r1      320 bit group order\n";
    ASSERT_GE(rows1.size(), last_row.size()) << two.all();
    EXPECT_EQ(rows1.substr(rows1.size() - last_row.size()), last_row) << rows1;
    EXPECT_TRUE(two.has("news: Domain \"p320r1\"\nset as new default domain ") ||
                std::any_of(two.said.begin(), two.said.end(),
                            [](const std::string& s) { return s.find("\"p320r1\"") != std::string::npos &&
                                                              s.find("default") != std::string::npos; }))
        << two.all();
    EXPECT_TRUE(std::any_of(two.said.begin(), two.said.end(),
                            [](const std::string& s) { return s.find("Wrote new domains-file") != std::string::npos; }))
        << two.all();
    EXPECT_TRUE(walk::said_starting(two, "domain rows 4:").find("p320r1") != std::string::npos) << two.all();
    // After the editor: in the session's list and the default; the MAC vouches for the file.
    std::vector<std::string> domains;
    for (const std::string& s : two.said)
        if (s.rfind("domains: ", 0) == 0)
            domains.push_back(s);
    ASSERT_EQ(domains.size(), 2u) << two.all();
    EXPECT_EQ(domains[0].find("p320r1"), std::string::npos);
    EXPECT_NE(domains[1].find("p320r1"), std::string::npos) << two.all();
    EXPECT_TRUE(two.has("default: p320r1")) << two.all();
    EXPECT_TRUE(two.has("mac good")) << two.all();

    // A new start: the list passes its MAC (no alarm, no warning) and holds the domain.
    const start_result three = login("domains_child.run", {{"QV_STEPS", "domains,mac,menu:Logout and Quit"}});
    EXPECT_TRUE(three.has("mac good")) << three.all();
    EXPECT_NE(walk::said_starting(three, "domains: ").find("p320r1"), std::string::npos) << three.all();
    EXPECT_EQ(walk::said_starting(three, "other dialog"), "") << three.all();
    for (const std::string& s : three.said)
        EXPECT_EQ(s.find("MAC"), std::string::npos) << s;
    EXPECT_EQ(walk::said_starting(three, "domains: "), domains[1]) << "the file's order";
}

} // namespace
