// A chain of folders below a base folder, deeper than PATH_MAX allows a
// path to reach: made and taken apart one folder at a time (Linux only).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace korvel::testing {

// A chain of folders of one name, as deep as a test needs: beyond PATH_MAX,
// so it is made and removed relative to each folder as the kernel refuses
// the whole path.
class DeepChain {
public:
    DeepChain(const std::string& base, std::size_t depth, const std::string& name)
        : m_base(base), m_name(name), m_depth(depth) {
        int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
        for (std::size_t i = 0; i < depth; ++i) {
            ::mkdirat(folder, name.c_str(), 0755);
            const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = next;
        }
        ::close(folder);
    }
    // Takes the chain apart from the top: each folder's subfolder is first
    // moved up beside the chain, so no path ever grows long.
    ~DeepChain() {
        const int base = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY);
        std::string top = m_name;
        for (std::size_t level = 1; level <= m_depth; ++level) {
            const int folder = ::openat(base, top.c_str(), O_RDONLY | O_DIRECTORY);
            const std::string lifted = "lifted-" + std::to_string(level);
            ::renameat(folder, m_name.c_str(), base, lifted.c_str());
            std::filesystem::remove_all(m_base + "/" + top);
            ::close(folder);
            top = lifted;
        }
        std::filesystem::remove_all(m_base + "/" + top);
        ::close(base);
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // Writes `content` to file `name` in the folder `level` folders down.
    void FileAt(std::size_t level, const std::string& name, const std::string& content) {
        int folder = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY);
        for (std::size_t i = 0; i < level; ++i) {
            const int next = ::openat(folder, m_name.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(folder);
            folder = next;
        }
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
        ::close(folder);
    }
    // The same in the deepest folder.
    void File(const std::string& name, const std::string& content) {
        FileAt(m_depth, name, content);
    }
    // The full path of `level` folders below the base.
    std::string Path(std::size_t level) const {
        std::string path = m_base;
        for (std::size_t i = 0; i < level; ++i) {
            path += "/" + m_name;
        }
        return path;
    }
    std::size_t depth() const { return m_depth; }

private:
    std::string m_base;
    std::string m_name;
    std::size_t m_depth;
};

}  // namespace korvel::testing
