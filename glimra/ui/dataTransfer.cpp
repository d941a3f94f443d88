/*
 * Stores byte strings in a map keyed by MIME type and converts text to and from them. Lookups go
 * through find, so reading a missing type never inserts it.
 */
#include "glimra/ui/dataTransfer.h"

namespace glimra::ui {

void DataTransfer::setData(const std::string& mimeType, Bytes bytes)
{
    m_entries.insert_or_assign(mimeType, std::move(bytes));
}

const DataTransfer::Bytes& DataTransfer::data(const std::string& mimeType) const
{
    // Static, so that the returned reference outlives the call.
    static const Bytes empty;
    auto it = m_entries.find(mimeType);
    return it == m_entries.end() ? empty : it->second;
}

bool DataTransfer::hasFormat(const std::string& mimeType) const { return m_entries.contains(mimeType); }

std::vector<std::string> DataTransfer::formats() const
{
    std::vector<std::string> types;
    types.reserve(m_entries.size());
    for (const auto& [type, bytes] : m_entries)
        types.push_back(type);
    return types;
}

void DataTransfer::setText(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    // Copied here because the next call moves the same buffer away.
    setData(utf8TextType, bytes);
    setData(plainTextType, std::move(bytes));
}

std::string DataTransfer::text() const
{
    // Presence decides, not content: an empty UTF-8 entry wins over "hi" under plain text.
    for (const char* type : { utf8TextType, plainTextType }) {
        if (auto it = m_entries.find(type); it != m_entries.end())
            return std::string(it->second.begin(), it->second.end());
    }
    return {};
}

} // namespace glimra::ui
