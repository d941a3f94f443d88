#pragma once

// Internal to the canvas layer: a read-only mapping of a whole file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace glimra::gfx {

class MappedFile {
public:
    /** Null when the file cannot be opened, is empty or is not a regular file. */
    static std::shared_ptr<MappedFile> open(const std::string& path);
    ~MappedFile();

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    MappedFile(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace glimra::gfx
