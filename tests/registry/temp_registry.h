// A registry file in a fresh temporary folder, named by QX_REGISTRY for the test's lifetime.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxreg.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_file = (m_folder / "registry").string();
        setenv("QX_REGISTRY", m_file.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QX_REGISTRY");
        std::filesystem::remove_all(m_folder);
    }

    std::string FileText() const {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFileText(const std::string& text) const {
        std::ofstream(m_file, std::ios::binary) << text;
    }
    // Everything in the folder except the registry file and its lock: leftovers of a write.
    int StrayFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "registry" && name != "registry.lock") ++count;
        }
        return count;
    }

    std::filesystem::path m_folder;
    std::string m_file;
};
