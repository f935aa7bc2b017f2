#pragma once
// Base of the program's own exceptions. The message is the German text the user sees; what()
// gives the same text as UTF-8 for logs and test output.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// The German text shown for any exception: the program's own carry theirs, anything else is
// described generically.
std::u16string ExceptionMessage(const std::exception_ptr& error);
