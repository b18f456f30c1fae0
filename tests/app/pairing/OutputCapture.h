#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace vantoro::testing {

// Sends everything this process writes to its standard output and error
// into `file` while it is active, so a test can search what it printed.
// finish() puts the streams back and passes the text on to them unchanged.
class OutputCapture {
public:
    explicit OutputCapture(std::filesystem::path file) : file_(std::move(file)) {
        flush();
        savedOutput_ = dup(1);
        savedError_ = dup(2);
        const int target = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(target, 1);
        dup2(target, 2);
        close(target);
    }

    ~OutputCapture() { finish(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string finish() {
        if (savedOutput_ < 0) return text_;
        flush();
        dup2(savedOutput_, 1);
        dup2(savedError_, 2);
        close(savedOutput_);
        close(savedError_);
        savedOutput_ = savedError_ = -1;
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        text_ = text.str();
        std::cout << text_ << std::flush;
        return text_;
    }

private:
    static void flush() {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    std::filesystem::path file_;
    int savedOutput_ = -1;
    int savedError_ = -1;
    std::string text_;
};

}  // namespace vantoro::testing
