// Changes the process's working folder for a test, and changes it back.
#pragma once

#include <filesystem>
#include <string>

namespace korvel::testing {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_saved); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_saved;
};

}  // namespace korvel::testing
