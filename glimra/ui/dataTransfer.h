#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace glimra::ui {

/**
 * The payload of a drag: byte strings keyed by MIME type, ordered by byte-wise
 * comparison of the types ("text/plain" sorts before "text/plain;charset=utf-8").
 * Keys are stored as given; the empty string is a valid key.
 */
class DataTransfer {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr const char* utf8TextType = "text/plain;charset=utf-8";
    static constexpr const char* plainTextType = "text/plain";

    /** Inserts the entry, or replaces its bytes. */
    void setData(const std::string& mimeType, Bytes bytes);

    /** The bytes of a type; a shared empty vector for a missing type (nothing is added). */
    const Bytes& data(const std::string& mimeType) const;

    bool hasFormat(const std::string& mimeType) const;

    /** Every MIME type, in map order. */
    std::vector<std::string> formats() const;

    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    /** Stores UTF-8 text under "text/plain;charset=utf-8" and "text/plain". */
    void setText(const std::string& text);

    /** The first of the two text types that is present, bytes as stored (NULs included); else empty. */
    std::string text() const;

    friend bool operator==(const DataTransfer&, const DataTransfer&) = default;

private:
    std::map<std::string, Bytes> m_entries;
};

} // namespace glimra::ui
