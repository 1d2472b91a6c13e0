// A fresh temporary folder per test, with helpers to lay out real files.
//
// Paths are given with "/" between names and come back in the system's form:
// on Windows with "\" and in UTF-8, the files made through the UTF-16 calls
// (under Wine a Linux name that is not UTF-8 reads as U+FFFD, so fixtures
// there never have raw-byte names).
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::testing {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// `relative` ("/" between names) in the system's form, after `base` and its
// separator; `base` alone when `relative` is empty.
inline std::string JoinPath(std::string base, std::string_view relative) {
    if (relative.empty()) {
        return base;
    }
    base += kSeparator;
    for (const char c : relative) {
        base += c == '/' ? kSeparator : c;
    }
    return base;
}

// A path of the tests (UTF-8 on Windows, bytes on Linux) in the native form
// the file-system layer takes.
inline std::filesystem::path::string_type ToNative(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::u8path(path).native();
#else
    return path;
#endif
}

#ifdef _WIN32
namespace detail {

// `path` with the long-path prefix, so a fixture may be of any length.
inline std::wstring LongPath(const std::string& path) {
    return L"\\\\?\\" + ToNative(path);
}

inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = found.dwFileAttributes;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // The link itself, never what it leads to.
                if (!::RemoveDirectoryW(path.c_str())) {
                    ::DeleteFileW(path.c_str());
                }
            } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(path);
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// Makes a symbolic link at `link` to `target` through the system's call, or,
// under Wine (whose call makes nothing), as a Linux link, which Wine shows
// as a reparse point.
inline bool MakeLink(const std::string& link, const std::string& target) {
    const std::wstring native_link = LongPath(link);
    const bool relative = !(target.size() > 2 && target[1] == ':');
    std::wstring native_target = ToNative(target);
    for (wchar_t& c : native_target) {
        c = c == L'/' ? L'\\' : c;
    }
    const std::wstring resolved =
        relative ? native_link.substr(0, native_link.rfind(L'\\') + 1) + native_target
                 : L"\\\\?\\" + native_target;
    const DWORD target_attributes = ::GetFileAttributesW(resolved.c_str());
    const bool to_folder = target_attributes != INVALID_FILE_ATTRIBUTES &&
                           (target_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CreateSymbolicLinkW(native_link.c_str(), native_target.c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                              (to_folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0));
    if (::GetFileAttributesW(native_link.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    using UnixName = char* (*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) {
        return false;
    }
    const auto unix_path = [&](const std::wstring& path) {
        char* name = unix_name(path.c_str());
        std::string result = name != nullptr ? name : "";
        ::HeapFree(::GetProcessHeap(), 0, name);
        return result;
    };
    const std::string unix_target = relative ? target : unix_path(ToNative(target));
    // Wine starts a Linux program without waiting for it: the link is there
    // once the marker beside it is.
    const std::string marker = link + ".made";
    const std::string script = "ln -s '" + unix_target + "' '" + unix_path(ToNative(link)) +
                               "' && touch '" + unix_path(ToNative(marker)) + "'";
    std::wstring command = L"/bin/sh -c \"" + ToNative(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    const std::wstring native_marker = LongPath(marker);
    for (int wait = 0; wait < 1000; ++wait) {
        if (::DeleteFileW(native_marker.c_str())) {
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

}  // namespace detail
#endif

class TempTree {
public:
    TempTree() {
#ifdef _WIN32
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
        std::wstring base(temp, length);
        if (!base.empty() && base.back() == L'\\') {
            base.pop_back();
        }
        for (unsigned attempt = 0;; ++attempt) {
            const std::wstring folder =
                base + L"\\korvel-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(::GetTickCount()) + L"-" + std::to_wstring(attempt);
            if (::CreateDirectoryW(folder.c_str(), nullptr)) {
                m_root = std::filesystem::path(folder).u8string();
                break;
            }
            if (::GetLastError() != ERROR_ALREADY_EXISTS) {
                throw std::runtime_error("cannot make a temporary folder");
            }
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_root = pattern;
#endif
    }
    ~TempTree() {
#ifdef _WIN32
        detail::RemoveTree(detail::LongPath(m_root));
#else
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
#endif
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root as a native path (bytes; UTF-8 on Windows).
    const std::string& root() const {
        return m_root;
    }
    // `relative` below the root, as a native path.
    std::string Path(std::string_view relative) const {
        return JoinPath(m_root, relative);
    }

    // Writes `content` to `relative` (raw bytes), creating the folders above it.
    std::string File(std::string_view relative, std::string_view content = "") const {
        std::string path = Path(relative);
        MakeParents(path);
#ifdef _WIN32
        HANDLE file = ::CreateFileW(detail::LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool ok = file != INVALID_HANDLE_VALUE &&
                        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                                    &written, nullptr) &&
                        written == content.size();
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
        if (!ok) {
            throw std::runtime_error("cannot write " + path);
        }
#else
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
#endif
        return path;
    }

    // Creates folder `relative` and the folders above it.
    std::string Folder(std::string_view relative) const {
        std::string path = Path(relative);
        MakeFolders(path);
        return path;
    }

    // Makes a symbolic link `relative` pointing at `target` (taken as given,
    // "/" between names).
    std::string Link(std::string_view relative, std::string_view target) const {
        std::string path = Path(relative);
        MakeParents(path);
#ifdef _WIN32
        if (!detail::MakeLink(path, std::string(target))) {
#else
        if (symlink(std::string(target).c_str(), path.c_str()) != 0) {
#endif
            throw std::runtime_error("cannot link " + path);
        }
        return path;
    }

#ifndef _WIN32
    // Makes a FIFO at `relative`.
    std::string Fifo(std::string_view relative) const {
        std::string path = Path(relative);
        MakeParents(path);
        if (mkfifo(path.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make fifo " + path);
        }
        return path;
    }
#endif

private:
    void MakeFolders(const std::string& path) const {
#ifdef _WIN32
        // Name by name below the root, which exists.
        for (std::size_t end = m_root.size(); end != std::string::npos;) {
            end = path.find(kSeparator, end + 1);
            ::CreateDirectoryW(detail::LongPath(path.substr(0, end)).c_str(), nullptr);
        }
#else
        std::filesystem::create_directories(std::filesystem::path(path));
#endif
    }
    void MakeParents(const std::string& path) const {
        const auto separator = path.rfind(kSeparator);
        if (separator != std::string::npos && separator > m_root.size()) {
            MakeFolders(path.substr(0, separator));
        }
    }
    std::string m_root;
};

}  // namespace korvel::testing
