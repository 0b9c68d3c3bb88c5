// The qxregsvr tool run as a person runs it, against a temporary registry file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "../registry/temp_registry.h"
#include "hresult_text.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/winreg.h"

namespace {

// Result of one tool run; exitCode is -1 when the tool could not be started or did not exit
// normally.
struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr
};

// Runs the tool through the shell with stderr merged into stdout, reads the output until the pipe
// ends, then takes the exit code from the wait status that pclose returns.
ToolRun RunTool(const std::string& arguments) {
    // A hang fails the run (timeout's status 124) instead of stalling the suite.
    const std::string command =
        "timeout 60 " + std::string(QX_REGSVR_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using QxRegSvrTest = TempRegistry;

const std::string kModule = QX_MODULE_PATH;
// The filter class's InprocServer32 key, whose presence Registered takes as the module being
// registered.
const std::string kServerKey =
    "HKEY_CLASSES_ROOT\\CLSID\\{006C39B6-794E-42CD-BF8E-0442482229E9}\\InprocServer32";

// Returns false both when the file cannot be read and when the key is absent.
bool Registered(const std::string& file) {
    qx::RegistryTree tree;
    return qx::RegistryStore(file).Read(&tree).ok() && tree.Find(kServerKey) != nullptr;
}

TEST_F(QxRegSvrTest, RegistersAndUnregisters) {
    ToolRun run = RunTool(kModule);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("DllRegisterServer"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("succeeded"), std::string::npos) << run.output;
    EXPECT_TRUE(Registered(m_file));

    // -s suppresses the success message, so the output must be empty.
    run = RunTool("-s -u " + kModule);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "") << "silent on success";
    EXPECT_FALSE(Registered(m_file));

    // The long form of -u; unregistering a module that is not registered must still exit 0.
    run = RunTool("--unregister " + kModule);
    EXPECT_EQ(run.exitCode, 0) << "unregistering an unregistered module: " << run.output;
}

TEST_F(QxRegSvrTest, CorruptRegistryIsNamedAndKeptAsItIs) {
    WriteFileText("garbage\n");
    const ToolRun run = RunTool(kModule);
    // Exit code 5 is what every corrupt-registry case expects, with the HRESULT and the file's
    // path and line in the message.
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("0x800703F1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(m_file + " is corrupt (line 1"), std::string::npos) << run.output;
    // The file keeps its corrupt content.
    EXPECT_EQ(FileText(), "garbage\n");
}

TEST_F(QxRegSvrTest, CommandLineAndModuleErrors) {
    // Expected exit codes by case: 0 for help, 1 for command-line errors, 3 when the module cannot
    // be loaded, and 4 when the needed entry point is missing. With -u the tool looks for
    // DllUnregisterServer instead of DllRegisterServer.
    struct Case {
        std::string arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--help", 0, "Usage: qxregsvr [-u] [-s] PATH"},
        {"", 1, "no module named"},
        {"-x " + kModule, 1, "unknown option -x"},
        {kModule + " " + kModule, 1, "only one module"},
        {"/nonexistent/libqxfilter.so", 3, "cannot load /nonexistent/libqxfilter.so"},
        {QX_NOT_A_MODULE_PATH, 4, "does not export DllRegisterServer"},
        {std::string("-u ") + QX_NOT_A_MODULE_PATH, 4, "does not export DllUnregisterServer"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // Checked once after all cases, so no case, help included, may create the registry file.
    EXPECT_FALSE(std::filesystem::exists(m_file)) << "a failed run wrote the registry";
}

TEST_F(QxRegSvrTest, DeeplyNestedRegistryIsRefusedNotCrashedOn) {
    std::string deep = "qxfilter registry 1\n[HKEY_CLASSES_ROOT";
    for (int i = 0; i < 200000; ++i) deep += "\\a";
    deep += "]\n";
    WriteFileText(deep);
    const ToolRun run = RunTool(kModule);
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("0x800703F1 (the registry file is corrupt)"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("line 2: a key nested deeper than 512 levels"), std::string::npos)
        << run.output;
    EXPECT_EQ(FileText(), deep);
}

TEST_F(QxRegSvrTest, FifoRegistryIsRefusedNotWaitedOn) {
    // A FIFO blocks a reader until a writer opens it. The tool must refuse it by its file type,
    // and the timeout in RunTool turns a hang into a failure.
    ASSERT_EQ(mkfifo(m_file.c_str(), 0644), 0);
    const ToolRun run = RunTool(kModule);
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("is not a regular file"), std::string::npos) << run.output;
}

// Registration goes through the link into the target, and the last check shows that the link
// itself is still a link afterwards.
TEST_F(QxRegSvrTest, SymlinkedRegistryChangesItsTarget) {
    const std::string target = (m_folder / "target").string();
    std::filesystem::create_symlink(target, m_file);
    ToolRun run = RunTool(kModule);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Registered(target));
    run = RunTool("-u " + kModule);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(Registered(target)) << "unregistered through the link, still registered";
    EXPECT_TRUE(std::filesystem::is_symlink(m_file));
}

// Every failure the registry calls and the registration can return is printed with its meaning.
TEST(HresultText, EveryRegistryErrorIsDescribed) {
    // Each Win32 code, wrapped as an HRESULT, must come back with its meaning in parentheses after
    // the number.
    for (const LONG code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
                            ERROR_OUTOFMEMORY, ERROR_INVALID_PARAMETER, ERROR_MORE_DATA,
                            ERROR_NO_MORE_ITEMS, ERROR_MOD_NOT_FOUND, ERROR_BADDB, ERROR_BADKEY,
                            ERROR_CANTOPEN, ERROR_CANTREAD, ERROR_CANTWRITE, ERROR_KEY_DELETED}) {
        const std::string text = DescribeHresult(HRESULT_FROM_WIN32(code));
        EXPECT_NE(text.find(" ("), std::string::npos) << code << ": " << text;
    }
    // rfind with position 0 tests for a prefix: the text must start with the HRESULT in hex,
    // followed by its meaning.
    EXPECT_EQ(DescribeHresult(HRESULT_FROM_WIN32(ERROR_KEY_DELETED)).rfind("0x800703FA (", 0), 0u);
    // Plain HRESULTs that do not come from Win32 codes get a meaning too.
    for (const HRESULT hr : {E_POINTER, E_INVALIDARG, E_FAIL, E_UNEXPECTED}) {
        EXPECT_NE(DescribeHresult(hr).find(" ("), std::string::npos) << std::hex << hr;
    }
    // A Win32 code without an entry of its own still says what kind of code it is.
    EXPECT_EQ(DescribeHresult(HRESULT_FROM_WIN32(4242)), "0x80071092 (Win32 error 4242)");
}

}  // namespace
