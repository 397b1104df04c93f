// A program run as a child process: data in through a pipe to its standard input, its
// messages kept aside so that a failure can be reported in its own words.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The program called name that PATH finds, or "" when there is none.
std::string findOnPath(const std::string& name);

struct ChildProcess {
    std::string name;     // the program's file name, for messages
    pid_t pid = -1;
    int input = -1;       // write end of its standard input
    FILE* log = nullptr;  // its standard output and error
};

// Starts program with args in a process group of its own, so a Ctrl-C at the terminal
// reaches only this program, which can then end the child's input in order.
bool startChild(const std::string& program, const std::vector<std::string>& args, ChildProcess* child,
                std::string* error);

// Closes the child's input and waits for it to end. A stop asked for meanwhile does not end
// the wait (the child is finishing what it was given); waiting is called once when one comes,
// to say what the program waits for. False with *error holding its exit status and last
// messages unless it exited with status 0.
bool finishChild(ChildProcess* child, std::string* error, const std::function<void()>& waiting = {});

// Runs program with args to its end, with nothing on its standard input; a stop asked for
// meanwhile ends it. False with *error (its exit status and last messages, why it could not
// start, or that it was stopped) unless it exited with 0.
bool runChild(const std::string& program, const std::vector<std::string>& args, std::string* error);
