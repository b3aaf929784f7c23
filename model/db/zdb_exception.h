#pragma once
// The exception of every database operation: the SQLite result code of the failed call, a fixed English
// text naming what failed, and where it was raised (source unit, line, operation).

#include <exception>
#include <string>

class ZdbException : public std::exception {
public:
    ZdbException(int code, std::string message, std::string file, int line, std::string function);
    // From a result code and a message; the location is that of the exception type itself.
    ZdbException(int code, std::string message);
    // From a message alone: code 0.
    explicit ZdbException(std::string message);

    const char *what() const noexcept override { return message_.c_str(); }

    int get_code() const { return code_; }
    const std::string &get_message() const { return message_; }
    // Source unit that raised it: "zdb", "zdbcreat", "sqliteut" or "zdbexcept".
    const std::string &get_file() const { return file_; }
    int get_line() const { return line_; }
    const std::string &get_function() const { return function_; }

private:
    std::string message_;
    int code_;
    std::string file_;
    int line_;
    std::string function_;
};
