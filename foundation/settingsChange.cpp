/*
 * Turns a settings change into one line of tab-separated text and back, and tells which scopes a
 * change writes. The fieldsOf lists drive both directions: LineWriter walks them to append fields,
 * and LineReader walks the same lists to fill them, so the two cannot disagree on order. The name
 * at the head of a line picks the variant alternative by its position in changeNames. Reading is
 * strict: a line that does not fit its change exactly gives no change at all.
 */
#include "foundation/settingsChange.h"

#include <array>
#include <charconv>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vantor {

namespace {

using namespace settingsChange;

// The name of each kind of change in the text form, in the variant's order.
constexpr std::array<std::string_view, std::variant_size_v<SettingsChange>> changeNames = {
    "setSetting",          "removeSetting",           "setWindowGeometry", "replaceRecentRepositories",
    "recordRecentRepository", "forgetRecentRepository", "replaceGitInstallations", "replaceGitConfig",
    "replaceSshKeys",      "replaceHostingAccounts",  "replaceKeyBindingOverrides", "setProbeMetadata",
};

// The fields of each record and change, in the order the text form writes them. Ids are the
// database's: a change never carries one.
auto fieldsOf(RecentRepository& r) { return std::tie(r.name, r.remote, r.local_path, r.last_opened); }
// std::tie gives references, so one list serves for writing a record and for filling it.
auto fieldsOf(GitInstallation& r) { return std::tie(r.path, r.version, r.is_primary); }
auto fieldsOf(SshKey& r) { return std::tie(r.path, r.loaded_in_agent, r.key_type, r.fingerprint, r.hosts); }
auto fieldsOf(HostingAccount& r) { return std::tie(r.host, r.username, r.credential, r.scopes, r.expires_at, r.description); }
auto fieldsOf(KeyBindingRecord& r) { return std::tie(r.command_id, r.shortcut); }
auto fieldsOf(SettingsStore::WindowGeometry& g) { return std::tie(g.x, g.y, g.width, g.height, g.maximized); }
auto fieldsOf(SetSetting& c) { return std::tie(c.key, c.value); }
auto fieldsOf(RemoveSetting& c) { return std::tie(c.key); }
// A nested record adds no field of its own: the geometry's five values follow the name directly.
auto fieldsOf(SetWindowGeometry& c) { return std::tie(c.geometry); }
auto fieldsOf(ReplaceRecentRepositories& c) { return std::tie(c.rows); }
auto fieldsOf(RecordRecentRepository& c) { return std::tie(c.row, c.limit); }
auto fieldsOf(ForgetRecentRepository& c) { return std::tie(c.localPath); }
auto fieldsOf(ReplaceGitInstallations& c) { return std::tie(c.rows); }
auto fieldsOf(ReplaceGitConfig& c) { return std::tie(c.config); }
auto fieldsOf(ReplaceSshKeys& c) { return std::tie(c.rows); }
auto fieldsOf(ReplaceHostingAccounts& c) { return std::tie(c.rows); }
auto fieldsOf(ReplaceKeyBindingOverrides& c) { return std::tie(c.rows); }
auto fieldsOf(SetProbeMetadata& c) { return std::tie(c.key, c.value); }

// The number types that std::to_string writes and std::from_chars reads back here.
template<typename T>
constexpr bool isNumber = std::is_same_v<T, int> || std::is_same_v<T, std::size_t>;

template<typename T>
struct IsVector : std::false_type {};
template<typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// Builds a line from the change's name, then a tab and the escaped text for each value. Setting
// key "a" to "b" gives setSetting, tab, a, tab, b.
class LineWriter {
public:
    explicit LineWriter(std::string_view name)
        : m_line(name)
    {
    }

    template<typename T>
    void write(T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            text(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            text(value ? "1" : "0");
        } else if constexpr (isNumber<T>) {
            text(std::to_string(value));
        } else if constexpr (IsVector<T>::value) {
            // The count goes first, since nothing else marks where a list ends. Two key bindings
            // make five fields: 2, then command and shortcut twice.
            text(std::to_string(value.size()));
            for (auto& element : value)
                write(element);
        } else if constexpr (std::is_same_v<T, std::unordered_map<std::string, std::string>>) {
            text(std::to_string(value.size()));
            for (auto& [key, entry] : value) {
                text(key);
                text(entry);
            }
        } else {
            // A record: the comma fold writes its fields from left to right, recursing into lists
            // and records.
            std::apply([this](auto&... field) { (write(field), ...); }, fieldsOf(value));
        }
    }

    // Moves the line out, so it is the last call on a writer.
    std::string take() { return std::move(m_line); }

private:
    // Escapes tabs and line breaks, so that a raw tab is always a separator and the change stays
    // on one line. The backslash is escaped too, or a value holding a backslash and a "t" would
    // come back as a tab.
    void text(std::string_view field)
    {
        m_line += '\t';
        for (char c : field) {
            switch (c) {
            case '\\': m_line += "\\\\"; break;
            case '\t': m_line += "\\t"; break;
            case '\n': m_line += "\\n"; break;
            case '\r': m_line += "\\r"; break;
            default: m_line += c;
            }
        }
    }

    std::string m_line;
};

// Takes a line apart at once, then hands its fields out in order, each a single time. The name
// stays a view into the line, so the line must outlive the reader.
class LineReader {
public:
    /** Splits the fields after the name; ok() is false when an escape is broken. */
    explicit LineReader(std::string_view line)
    {
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            const std::string_view raw = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            // Only the first piece starts at 0, as later ones start past a tab. In
            // "removeSetting", tab, "a" the tab is at 13, so the field starts at 14.
            if (start == 0)
                m_name = raw;
            else
                m_fields.push_back(unescape(raw));
            // Checked after the piece is stored, so a line ending in a tab yields a last, empty
            // field, and empty values survive.
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
    }

    std::string_view name() const { return m_name; }
    bool ok() const { return m_ok; }
    // Lets the caller refuse a line with more fields than its change has.
    bool atEnd() const { return m_next == m_fields.size(); }

    // Fills the value from the next fields, the mirror of LineWriter::write. On false the value
    // may be partly filled and fields are used up, so the caller must drop both.
    template<typename T>
    bool read(T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return next(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            std::string text;
            if (!next(text) || (text != "0" && text != "1"))
                return false;
            value = text == "1";
            return true;
        } else if constexpr (isNumber<T>) {
            std::string text;
            if (!next(text))
                return false;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole field must be the number: "12x" stops early and fails, as do an empty
            // field and a number out of range.
            return error == std::errc() && end == text.data() + text.size();
        } else if constexpr (IsVector<T>::value) {
            std::size_t count = 0;
            // Checked before the resize, so a damaged count cannot ask for more elements than the
            // line has fields. The subtraction cannot wrap, as m_next never passes the size.
            if (!read(count) || count > m_fields.size() - m_next)
                return false; // every element takes a field at least
            value.resize(count);
            for (auto& element : value) {
                if (!read(element))
                    return false;
            }
            return true;
        } else if constexpr (std::is_same_v<T, std::unordered_map<std::string, std::string>>) {
            std::size_t count = 0;
            // An entry takes two fields, so this is only an upper bound: a count of 3 with four
            // fields left passes here and fails at the third key.
            if (!read(count) || count > m_fields.size() - m_next)
                return false;
            for (std::size_t i = 0; i < count; ++i) {
                std::string key;
                std::string entry;
                if (!next(key) || !next(entry))
                    return false;
                // When a key comes twice, the later entry wins.
                value.insert_or_assign(std::move(key), std::move(entry));
            }
            return true;
        } else {
            // The fold stops at the first field that fails.
            return std::apply([this](auto&... field) { return (read(field) && ...); }, fieldsOf(value));
        }
    }

private:
    bool next(std::string& value)
    {
        if (m_next == m_fields.size())
            return false;
        // Moved out, as m_next never goes back to a field.
        value = std::move(m_fields[m_next++]);
        return true;
    }

    std::string unescape(std::string_view raw)
    {
        std::string text;
        text.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                text += raw[i];
                continue;
            }
            // A backslash at the very end has nothing after it; the zero stands in and falls to
            // the default case, which marks the line as broken.
            const char escaped = ++i < raw.size() ? raw[i] : '\0';
            switch (escaped) {
            case '\\': text += '\\'; break;
            case 't': text += '\t'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            default: m_ok = false;
            }
        }
        return text;
    }

    std::string_view m_name;
    std::vector<std::string> m_fields;
    std::size_t m_next = 0;
    bool m_ok = true;
};

// Reads the fields as the alternative at Index, and gives nothing when one is missing, malformed
// or left over.
template<std::size_t Index>
std::optional<SettingsChange> readChange(LineReader& reader)
{
    std::variant_alternative_t<Index, SettingsChange> change;
    if (!reader.read(change) || !reader.atEnd())
        return std::nullopt;
    return SettingsChange(std::in_place_index<Index>, std::move(change));
}

// Compares the name with each entry of changeNames and reads the alternative of the same index.
// The comma yields true even when readChange fails, so the search ends at the matching name; an
// unknown name leaves the result empty.
template<std::size_t... Index>
std::optional<SettingsChange> readNamedChange(LineReader& reader, std::index_sequence<Index...>)
{
    std::optional<SettingsChange> change;
    ((reader.name() == changeNames[Index] ? (change = readChange<Index>(reader), true) : false) || ...);
    return change;
}

// Joins lambdas into one visitor. Without a catch-all among them, an alternative that lacks its
// lambda does not compile.
template<typename... Visit>
struct Overloaded : Visit... {
    using Visit::operator()...;
};

} // namespace

// A noun phrase to set into a message. The fixed texts are wrapped in std::string because
// std::visit needs one return type from every lambda.
std::string describeSettingsChange(const SettingsChange& change)
{
    return std::visit(Overloaded {
                          [](const SetSetting& c) { return "the setting \"" + c.key + '"'; },
                          [](const RemoveSetting& c) { return "the setting \"" + c.key + '"'; },
                          [](const SetWindowGeometry&) { return std::string("the window's place and size"); },
                          [](const ReplaceRecentRepositories&) { return std::string("the list of recent repositories"); },
                          [](const RecordRecentRepository& c) {
                              return "the list of recent repositories (" + c.row.local_path + " opened)";
                          },
                          [](const ForgetRecentRepository& c) {
                              return "the list of recent repositories (" + c.localPath + " removed)";
                          },
                          [](const ReplaceGitInstallations&) { return std::string("the git installations"); },
                          [](const ReplaceGitConfig&) { return std::string("the git configuration"); },
                          [](const ReplaceSshKeys&) { return std::string("the SSH keys"); },
                          [](const ReplaceHostingAccounts&) { return std::string("the hosting accounts"); },
                          [](const ReplaceKeyBindingOverrides&) { return std::string("the key bindings"); },
                          [](const SetProbeMetadata& c) { return "the probe value \"" + c.key + '"'; },
                      },
                      change);
}

// Two changes sharing a scope replace each other there, the newer stamp winning: setting and
// removing one key share "setting:" plus the key. The prefixes keep a setting and a probe value of
// the same name apart.
std::vector<std::string> settingsChangeScopes(const SettingsChange& change)
{
    using Scopes = std::vector<std::string>;
    return std::visit(Overloaded {
                          [](const SetSetting& c) { return Scopes {"setting:" + c.key}; },
                          [](const RemoveSetting& c) { return Scopes {"setting:" + c.key}; },
                          [](const SetWindowGeometry&) {
                              // The same scopes as settings with these keys: a newer change of
                              // "window.x" alone takes over that one, while the geometry is still
                              // kept for the other four.
                              return Scopes {"setting:window.x", "setting:window.y", "setting:window.width",
                                             "setting:window.height", "setting:window.maximized"};
                          },
                          [](const ReplaceRecentRepositories&) { return Scopes {"table:recent_repositories"}; },
                          [](const RecordRecentRepository& c) { return Scopes {"recent:" + recentRepositoryKey(c.row.local_path)}; },
                          [](const ForgetRecentRepository& c) { return Scopes {"recent:" + recentRepositoryKey(c.localPath)}; },
                          [](const ReplaceGitInstallations&) { return Scopes {"table:git_installations"}; },
                          [](const ReplaceGitConfig&) { return Scopes {"table:git_config"}; },
                          [](const ReplaceSshKeys&) { return Scopes {"table:ssh_keys"}; },
                          [](const ReplaceHostingAccounts&) { return Scopes {"table:hosting_accounts"}; },
                          [](const ReplaceKeyBindingOverrides&) { return Scopes {"table:key_bindings"}; },
                          [](const SetProbeMetadata& c) { return Scopes {"probe:" + c.key}; },
                      },
                      change);
}

// The name is looked up by the variant's index, so changeNames must follow the variant's order.
std::string encodeSettingsChange(const SettingsChange& change)
{
    SettingsChange copy = change; // the field lists bind to values they may change
    return std::visit(
        [&](auto& alternative) {
            LineWriter writer(changeNames[copy.index()]);
            writer.write(alternative);
            return writer.take();
        },
        copy);
}

std::optional<SettingsChange> decodeSettingsChange(std::string_view line)
{
    LineReader reader(line);
    // Escapes are checked for the whole line before any field is used.
    if (!reader.ok())
        return std::nullopt;
    return readNamedChange(reader, std::make_index_sequence<std::variant_size_v<SettingsChange>>());
}

} // namespace vantor
