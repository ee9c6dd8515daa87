// The main of a test that needs an X display: starts a virtual X server
// (Xvfb) of its own on a display number the server picks, points DISPLAY at
// it, runs the tests and stops the server. Exits 77 (ctest's "skipped") when
// Xvfb is not installed.
//
// The server runs with -noreset: a server that resets when its last client
// leaves refuses the next test's connection while it resets.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xvfb {

// Starts Xvfb; its display number, or -1 (with *missing set when Xvfb cannot
// be run at all).
inline int start(pid_t& pid, bool& missing) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-noreset",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.empty()) {
        int status = 0;
        waitpid(pid, &status, 0);
        missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        return -1;
    }
    return std::stoi(number);
}

inline int runTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pid_t server = 0;
    bool missing = false;
    const int displayNumber = start(server, missing);
    if (displayNumber < 0) {
        std::fprintf(stderr, missing ? "Xvfb is not installed: skipped\n" : "Xvfb did not start\n");
        return missing ? 77 : 1;
    }
    setenv("DISPLAY", (":" + std::to_string(displayNumber)).c_str(), 1);
    const int result = RUN_ALL_TESTS();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}

} // namespace xvfb
