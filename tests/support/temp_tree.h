// A fresh temporary folder per test, with helpers to lay out real files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace korvel::testing {

class TempTree {
public:
    TempTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as a native path (bytes).
    const std::string& root() const { return root_; }
    // `relative` below the root, as a native path.
    std::string Path(std::string_view relative) const {
        return relative.empty() ? root_ : root_ + "/" + std::string(relative);
    }

    // Writes `content` to `relative` (raw bytes), creating the folders above it.
    std::string File(std::string_view relative, std::string_view content = "") const {
        std::string path = Path(relative);
        MakeParents(path);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
        return path;
    }

    // Creates folder `relative` and the folders above it.
    std::string Folder(std::string_view relative) const {
        std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path));
        return path;
    }

    // Makes a symbolic link `relative` pointing at `target` (taken as given).
    std::string Link(std::string_view relative, std::string_view target) const {
        std::string path = Path(relative);
        MakeParents(path);
        if (symlink(std::string(target).c_str(), path.c_str()) != 0) {
            throw std::runtime_error("cannot link " + path);
        }
        return path;
    }

    // Makes a FIFO at `relative`.
    std::string Fifo(std::string_view relative) const {
        std::string path = Path(relative);
        MakeParents(path);
        if (mkfifo(path.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make fifo " + path);
        }
        return path;
    }

private:
    static void MakeParents(const std::string& path) {
        const auto slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            std::filesystem::create_directories(std::filesystem::path(path.substr(0, slash)));
        }
    }
    std::string root_;
};

}  // namespace korvel::testing
