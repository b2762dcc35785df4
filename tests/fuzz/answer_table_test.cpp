// The device-answer fuzz target's table holds every command class of the library's sources, and
// every row runs: its task sends its command, and short, long and empty answers leave it sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base_task.h"
#include "engine/vove_packet.h"
#include "fuzz/answer_table.h"

namespace {

using Sources = std::map<std::string, std::string>;  // file name -> text

// Identifiers, "::" and single punctuation characters; comments, literals and preprocessor
// lines are left out.
std::vector<std::string> tokens(const std::string& text) {
    // Callers compare these tokens as plain strings. An unfinished comment, literal or directive
    // simply runs to the end of the text, since the outer loop checks i against the size before it
    // reads again.
    std::vector<std::string> out;
    size_t i = 0;
    // Stays true until the line's first character that is not white space, so an indented # still
    // opens a preprocessor line, while a # further along becomes a token.
    bool lineStart = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The skip takes a backslash together with the character after it, so a directive
        // continued over a line break is left out whole. The closing line break is left for the
        // next turn, which sets lineStart again.
        if (lineStart && c == '#') {
            while (i < text.size() && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (c == '"' || c == '\'') {
            // Going two characters on at a backslash keeps an escaped quote from ending the
            // literal early.
            ++i;
            while (i < text.size() && text[i] != c) i += text[i] == '\\' ? 2 : 1;
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            out.push_back(text.substr(start, i - start));
        } else if (text.compare(i, 2, "::") == 0) {
            // Kept as one token so that the lone ":" before a base list cannot be confused with
            // the "::" of a qualified name.
            out.push_back("::");
            i += 2;
        } else {
            // One character per token turns the ">>" that closes nested template arguments into
            // two ">" tokens, which the depth counts in commandClasses rely on.
            out.push_back(std::string(1, c));
            ++i;
        }
    }
    return out;
}

bool isIdentifier(const std::string& t) {
    // Number tokens begin with a digit and are refused here. The cast is needed because
    // std::isalpha is undefined for a negative char.
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// The last name of a qualified name starting at i (ns::Name<...> gives Name); i ends past it.
std::string qualifiedName(const std::vector<std::string>& t, size_t& i) {
    // Overwritten by each name passed: for ns::Name<int> it holds ns, then Name, and the loop
    // stops at "<". With no name at i the result is empty and i does not move.
    std::string name;
    while (i < t.size() && (isIdentifier(t[i]) || t[i] == "::")) {
        if (t[i] != "::" && t[i] != "typename" && t[i] != "const") name = t[i];
        ++i;
    }
    return name;
}

// Every command class of the sources: a class or alias that derives, directly or through its
// template's base or first template argument, from BaseVovePacket, and that nothing derives
// from in turn; templates count through their aliases only.
std::set<std::string> commandClasses(const Sources& sources) {
    // Keyed by unqualified name over all files, so classes of the same name in two namespaces
    // share one entry.
    std::map<std::string, std::set<std::string>> bases;
    // A mixin is a template with one of its own template parameters as a base, like RowCmd in the
    // test below; what it really derives from shows only where an alias names the arguments.
    std::set<std::string> templates, mixins;
    for (const auto& [file, text] : sources) {
        const std::vector<std::string> t = tokens(text);
        std::set<std::string> templateParams;
        bool afterTemplate = false;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == "template" && i + 1 < t.size() && t[i + 1] == "<") {
                templateParams.clear();
                int depth = 0;
                size_t j = i + 1;
                for (; j < t.size(); ++j) {
                    if (t[j] == "<") ++depth;
                    // The count drops only on ">" because && stops early, and 0 means the header's
                    // own closing bracket. From template <class Base, const CmdRow& Row> the loop
                    // collects Base alone, as Row follows neither class nor typename.
                    if (t[j] == ">" && --depth == 0) break;
                    if ((t[j] == "class" || t[j] == "typename") && j + 1 < t.size() && isIdentifier(t[j + 1]))
                        templateParams.insert(t[j + 1]);
                }
                i = j;
                afterTemplate = true;
                continue;
            }
            // Without the enum check, enum class Kind : uint8_t would be read as a class with the
            // base uint8_t.
            if ((t[i] == "class" || t[i] == "struct") && i + 1 < t.size() && isIdentifier(t[i + 1]) &&
                !(i > 0 && t[i - 1] == "enum")) {
                const std::string name = t[i + 1];
                size_t j = i + 2;
                if (j < t.size() && t[j] == "final") ++j;
                // A ":" or "{" here marks a definition; a forward declaration or a use such as
                // class Name* gets no entry.
                if (j < t.size() && (t[j] == ":" || t[j] == "{")) {
                    std::set<std::string>& mine = bases[name];
                    if (afterTemplate) templates.insert(name);
                    if (t[j] == ":") {
                        ++j;
                        while (j < t.size() && t[j] != "{" && t[j] != ";") {
                            while (j < t.size() && (t[j] == "public" || t[j] == "protected" ||
                                                    t[j] == "private" || t[j] == "virtual"))
                                ++j;
                            const std::string base = qualifiedName(t, j);
                            if (!base.empty()) mine.insert(base);
                            if (afterTemplate && templateParams.count(base)) mixins.insert(name);
                            int depth = 0;  // past the base's template arguments, to the next base
                            for (; j < t.size(); ++j) {
                                if (t[j] == "<") ++depth;
                                if (t[j] == ">") --depth;
                                // In A<X, Y>, B the first comma stands at depth 1 and is passed
                                // over; the second stands at depth 0 and leads on to B.
                                if (depth == 0 && (t[j] == "," || t[j] == "{" || t[j] == ";")) break;
                            }
                            if (j < t.size() && t[j] == ",") ++j;
                        }
                    }
                }
                afterTemplate = false;
                // Going on from the brace, not from the end of the class body, lets the scan find
                // classes and aliases nested inside.
                i = j;
                continue;
            }
            if (t[i] == "using" && i + 3 < t.size() && isIdentifier(t[i + 1]) && t[i + 2] == "=") {
                const std::string alias = t[i + 1];
                size_t j = i + 3;
                const std::string target = qualifiedName(t, j);
                std::set<std::string>& mine = bases[alias];
                // A plain alias counts as derived from its target. The target then has something
                // deriving from it, so the alias takes its place in the result.
                if (!target.empty()) mine.insert(target);
                if (j < t.size() && t[j] == "<") {
                    ++j;
                    // Stored under marks for now, because the template may stand in a file read
                    // later and mixins is complete only after the loop. RowCmd<FixedKey<3>, kRow>
                    // leaves mixin-arg:FixedKey and mixin-of:RowCmd; no identifier token holds a
                    // ":", so a mark cannot be mistaken for a base.
                    mine.insert("mixin-arg:" + qualifiedName(t, j));
                    mine.insert("mixin-of:" + target);
                }
                afterTemplate = false;
                i = j;
                continue;
            }
            // Ends the reach of a function template's header, so that the next ordinary class is
            // not taken for a template.
            if (t[i] == ";" || t[i] == "{") afterTemplate = false;
        }
    }
    // An alias of a template that derives from its first argument derives from that argument.
    for (auto& [name, mine] : bases) {
        std::string arg, of;
        for (const std::string& b : mine) {
            if (b.rfind("mixin-arg:", 0) == 0) arg = b.substr(10);
            if (b.rfind("mixin-of:", 0) == 0) of = b.substr(9);
        }
        // The marks must go before the sets are read as bases. erase gives the next element, which
        // keeps the walk valid.
        for (auto it = mine.begin(); it != mine.end();)
            it = it->find(':') != std::string::npos ? mine.erase(it) : std::next(it);
        // For VoveRowAlias this adds FixedKey beside RowCmd. An alias of a template that is no
        // mixin, such as GetSetting, drops its argument.
        if (!arg.empty() && mixins.count(of)) mine.insert(arg);
    }
    std::set<std::string> packets{"BaseVovePacket"};
    // Repeats until a pass adds nothing, because names come in alphabetical order and not base
    // first. In the test below FixedKey is visited before IntermediatePacket is known, so it joins
    // in the second pass, and VoveRowAlias after it.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, mine] : bases) {
            if (packets.count(name)) continue;
            if (std::any_of(mine.begin(), mine.end(), [&](const std::string& b) { return packets.count(b) > 0; })) {
                packets.insert(name);
                grew = true;
            }
        }
    }
    std::set<std::string> derivedFrom;
    for (const auto& entry : bases) derivedFrom.insert(entry.second.begin(), entry.second.end());
    std::set<std::string> commands;
    for (const std::string& p : packets)
        if (p != "BaseVovePacket" && !derivedFrom.count(p) && !templates.count(p)) commands.insert(p);
    return commands;
}

Sources librarySources() {
    Sources sources;
    const std::filesystem::path root = DZ_SOURCE_ROOT;
    for (const char* dir : {"engine", "api", "fota", "relay_fota", "mmi", "audio", "lea", "custom", "keyboard_mouse"}) {
        // A missing directory makes the iterator throw, which fails the test instead of quietly
        // scanning less.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // The full path is the key, so files of the same name in two directories are both
            // kept.
            sources[entry.path().string()] = text.str();
        }
    }
    return sources;
}

std::set<std::string> tableCommands() {
    std::set<std::string> names;
    // A command with two rows collapses into one name here; the size check in
    // EveryCommandOfTheSourcesHasARow notices that.
    for (const answer_table::Row& row : answer_table::rows()) names.insert(row.command);
    return names;
}

// The check itself finds a command of each shape a new one could take.
TEST(DeviceAnswerTable, CommandScanFindsEveryShapeOfCommand) {
    // The names absent from the expected set matter as much: the commented-out class is never a
    // token, IntermediatePacket has classes deriving from it, the templates count through aliases,
    // and SomeTaskAlias leads to DazaruBaseTask and not to a packet.
    const Sources sources = {{"feature.h", R"(
        // class NotACommand : public BaseVovePacket {};
        class VovePlain : public BaseVovePacket { bool respParser(const std::vector<uint8_t>& f) override; };
        class IntermediatePacket : public BaseVovePacket {};
        class VoveDerived final : public IntermediatePacket {};
        template <class Base, const CmdRow& Row> class RowCmd final : public Base {};
        using VoveRowAlias = RowCmd<FixedKey<3>, kRow>;
        template <class Key> class FixedKey : public IntermediatePacket {};
        template <ModuleSetting S> class GetSetting final : public IntermediatePacket {};
        using GetSettingAlias = GetSetting<ModuleSetting::Touch>;
        enum class Kind : uint8_t { A };
        class SomeTask : public DazaruBaseTask {};
        using SomeTaskAlias = RowCmd<SomeTask, kRow>;
    )"}};
    EXPECT_EQ(commandClasses(sources),
              (std::set<std::string>{"GetSettingAlias", "VoveDerived", "VovePlain", "VoveRowAlias"}));
}

TEST(DeviceAnswerTable, EveryCommandOfTheSourcesHasARow) {
    const std::set<std::string> found = commandClasses(librarySources());
    // The scan reaches the sources: commands of each shape are among what it finds.
    for (const char* known : {"GetBatteryInfoCmd", "GetAgentChannelCmd", "GetTouchStatusCmd", "VoveLEAScan",
                              "Vove9275GetDPI", "VoveGetDumpRegion", "FactoryResetCmd"})
        EXPECT_TRUE(found.count(known)) << known;
    const std::set<std::string> table = tableCommands();
    std::vector<std::string> missing, stale;
    // std::set_difference needs sorted ranges, which the two sets give. The first call finds
    // commands without a row, the second rows whose command is gone or renamed.
    std::set_difference(found.begin(), found.end(), table.begin(), table.end(), std::back_inserter(missing));
    std::set_difference(table.begin(), table.end(), found.begin(), found.end(), std::back_inserter(stale));
    EXPECT_TRUE(missing.empty()) << "commands without a row in fuzz/answer_table_rows.cpp: "
                                 << ::testing::PrintToString(missing);
    EXPECT_TRUE(stale.empty()) << "rows of no command class: " << ::testing::PrintToString(stale);
    EXPECT_EQ(table.size(), answer_table::rows().size()) << "a command has two rows";
}

TEST(DeviceAnswerTable, EachRowsTaskSendsItsCommand) {
    for (const answer_table::Row& row : answer_table::rows()) {
        bool sent = false;
        // A task may send under one device setup and not under another, so the row passes at the
        // first setup where offer reports a sent command.
        for (size_t setup = 0; setup < answer_table::kDeviceSetups && !sent; ++setup) {
            answer_table::DeviceSetup device(setup);
            sent = answer_table::offer(row, nullptr, 0, true);
        }
        EXPECT_TRUE(sent) << row.command;
    }
}

// What the fuzz target does at random, here for each row with answers of the lengths that
// matter: none, one byte, the status alone, a few bytes, a long run; with the status byte 0 and
// as the body gives it.
TEST(DeviceAnswerTable, EveryRowSurvivesShortEmptyAndLongAnswers) {
    std::vector<std::vector<uint8_t>> bodies = {{}, {0x00}, {0x01}, {0x00, 0x01}, {0x00, 0x01, 0x02, 0x03},
                                                std::vector<uint8_t>(16, 0xFF), std::vector<uint8_t>(300, 0x00)};
    std::vector<uint8_t> counting(600);
    // The cast wraps at 256, so the 600 bytes run 0 to 255 twice and then 0 to 87.
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i);
    bodies.push_back(counting);
    for (size_t setup = 0; setup < answer_table::kDeviceSetups; ++setup) {
        // One setup serves all rows of the turn, so a row also meets whatever state the rows
        // before it left in the device. Eight bodies with two status choices make 16 offers per
        // row.
        answer_table::DeviceSetup device(setup);
        for (const answer_table::Row& row : answer_table::rows()) {
            SCOPED_TRACE(row.command);
            for (const auto& body : bodies)
                for (const bool statusOk : {true, false}) answer_table::offer(row, body.data(), body.size(), statusOk);
        }
    }
}

}  // namespace
