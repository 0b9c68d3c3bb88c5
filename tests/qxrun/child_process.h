// Runs a program as a separate process, as a person runs it from a shell: its own working folder,
// standard input from a file, standard output and error captured, extra environment variables.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream_fixture.h"

namespace qxrun::testing {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out, err;
    // The largest resident set of the process and the descendants it waited for (a shell's
    // pipeline), in KiB.
    long peakKb = 0;
};

class ChildProcess {
  public:
    struct Setup {
        std::string cwd;               // "" = the test's own
        std::string stdinPath;         // "" = /dev/null
        std::vector<std::string> env;  // "NAME=value" added to the environment
    };

    ChildProcess(const std::vector<std::string>& args, const Setup& setup) {
        m_outPath = m_dir.File("stdout");
        m_errPath = m_dir.File("stderr");
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            // Only async-signal-safe work that cannot fail silently: any failure ends with 127.
            if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(127);
            const std::string in = setup.stdinPath.empty() ? "/dev/null" : setup.stdinPath;
            const int inFd = open(in.c_str(), O_RDONLY);
            const int outFd = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
            dup2(inFd, 0);
            dup2(outFd, 1);
            dup2(errFd, 2);
            for (const std::string& e : setup.env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_waited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Signal(int signal) { kill(m_pid, signal); }
    pid_t Pid() const { return m_pid; }

    ProcessResult Wait() {
        int status = 0;
        rusage usage{};
        wait4(m_pid, &status, 0, &usage);
        m_waited = true;
        ProcessResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peakKb = usage.ru_maxrss;
        r.out = ReadAll(m_outPath);
        r.err = ReadAll(m_errPath);
        return r;
    }

  private:
    TempDir m_dir;
    std::string m_outPath, m_errPath;
    pid_t m_pid = -1;
    bool m_waited = false;
};

inline ChildProcess::Setup InFolder(std::string cwd) {
    ChildProcess::Setup s;
    s.cwd = std::move(cwd);
    return s;
}
inline ChildProcess::Setup WithStdin(std::string path) {
    ChildProcess::Setup s;
    s.stdinPath = std::move(path);
    return s;
}
inline ChildProcess::Setup WithEnv(std::vector<std::string> env) {
    ChildProcess::Setup s;
    s.env = std::move(env);
    return s;
}

inline ProcessResult RunProcess(const std::vector<std::string>& args,
                                const ChildProcess::Setup& setup = {}) {
    return ChildProcess(args, setup).Wait();
}

}  // namespace qxrun::testing
